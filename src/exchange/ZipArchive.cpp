#include "exchange/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr ZPOS64_T kZip64Threshold = 0xffffffffu;
// Entries say they were made on Unix, so that unzip restores the modes below:
// an export may hold readable secrets and must not become world-readable.
constexpr uLong kMadeByUnix = (3u << 8) | 20u;
constexpr uLong kFileAttributes = 0100600u << 16;
constexpr uLong kFolderAttributes = (040700u << 16) | 0x10u; // 0x10: the MS-DOS folder bit
constexpr short kZip64ExtraId = 0x0001;
// Bits of the general-purpose flag that the zip writer sets itself: the
// compression level (1, 2) and the trailing data descriptor (3), which it does
// not write.
constexpr uLong kFlagsSetByWriter = 0x0006u | 0x0008u;

QByteArray EntryNameBytes(const QString& name)
{
    return QFile::encodeName(name);
}

bool SameEntryName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

zip_fileinfo FileInfoAt(const QDateTime& time, uLong externalAttributes)
{
    const QDateTime local = time.isValid() ? time.toLocalTime() : QDateTime::currentDateTime();
    zip_fileinfo info {};
    info.tmz_date.tm_sec = static_cast<uInt>(local.time().second());
    info.tmz_date.tm_min = static_cast<uInt>(local.time().minute());
    info.tmz_date.tm_hour = static_cast<uInt>(local.time().hour());
    info.tmz_date.tm_mday = static_cast<uInt>(local.date().day());
    info.tmz_date.tm_mon = static_cast<uInt>(local.date().month() - 1);
    info.tmz_date.tm_year = static_cast<uInt>(local.date().year());
    info.external_fa = externalAttributes;
    return info;
}

// Strips the zip64 size block from an extra field: the writer adds its own
// when an entry needs one, and two would make the entry unreadable.
void DropZip64Block(std::vector<char>& extra)
{
    if (extra.empty())
        return;
    int length = static_cast<int>(extra.size());
    zipRemoveExtraInfoBlock(extra.data(), &length, kZip64ExtraId);
    extra.resize(static_cast<std::size_t>(length));
}

// A new archive written to a private temporary file beside the final one and
// renamed over it when complete; dropped unfinished, it leaves nothing behind.
class CArchiveWriter
{
public:
    explicit CArchiveWriter(const QString& targetPath)
        : m_target(targetPath)
        , m_temp(targetPath + QStringLiteral(".XXXXXX"))
    {
        // QTemporaryFile creates the file with mode 0600 and keeps the mode
        // when the zip writer reopens the name.
        if (!m_temp.open())
            return;
        m_zip = zipOpen64(QFile::encodeName(m_temp.fileName()).constData(), APPEND_STATUS_CREATE);
    }

    ~CArchiveWriter()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
    }

    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }

    bool AddFolder(const QByteArray& name)
    {
        const zip_fileinfo info = FileInfoAt(QDateTime::currentDateTime(), kFolderAttributes);
        if (!Open(name, info, Z_NO_COMPRESSION, 0, false))
            return false;
        return zipCloseFileInZip(m_zip) == ZIP_OK;
    }

    // The file was opened by the caller, so that a missing input is told apart
    // from a failed write.
    bool AddFile(const QByteArray& name, QFile& file)
    {
        const zip_fileinfo info
            = FileInfoAt(file.fileTime(QFileDevice::FileModificationTime), kFileAttributes);
        const bool zip64 = static_cast<ZPOS64_T>(file.size()) >= kZip64Threshold;
        if (!Open(name, info, Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64))
            return false;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const qint64 got = file.read(buffer.data(), kChunk);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (zipWriteInFileInZip(m_zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK)
                return false;
        }
        return zipCloseFileInZip(m_zip) == ZIP_OK;
    }

    // Copies the current entry of an open archive as it is stored (compressed
    // bytes, sizes, checksum, dates, attributes), without unpacking it.
    enum class CopyResult
    {
        Ok,
        ReadFailed,
        WriteFailed
    };
    CopyResult CopyEntry(unzFile source, const unz_file_info64& info, const QByteArray& name)
    {
        std::vector<char> globalExtra(info.size_file_extra);
        std::string comment(info.size_file_comment, '\0');
        if (unzGetCurrentFileInfo64(source, nullptr, nullptr, 0, globalExtra.data(),
                                    static_cast<uLong>(globalExtra.size()), comment.data(),
                                    static_cast<uLong>(comment.size()))
            != UNZ_OK)
            return CopyResult::ReadFailed;
        int method = 0;
        int level = 0;
        if (unzOpenCurrentFile2(source, &method, &level, 1) != UNZ_OK)
            return CopyResult::ReadFailed;
        const CopyResult result = CopyOpenEntry(source, info, name, globalExtra, comment, method, level);
        const int closed = unzCloseCurrentFile(source);
        if (result == CopyResult::Ok && closed != UNZ_OK)
            return CopyResult::ReadFailed;
        return result;
    }

    // Closes the archive and puts it in place of the target.
    bool Finish(const QByteArray& globalComment = {})
    {
        zipFile zip = m_zip;
        m_zip = nullptr;
        if (zipClose(zip, globalComment.isEmpty() ? nullptr : globalComment.constData()) != ZIP_OK)
            return false;
        // rename(2) replaces an existing archive in one step.
        if (std::rename(QFile::encodeName(m_temp.fileName()).constData(),
                        QFile::encodeName(m_target).constData())
            != 0)
            return false;
        m_temp.setAutoRemove(false);
        return true;
    }

private:
    bool Open(const QByteArray& name, const zip_fileinfo& info, int method, int level, bool zip64)
    {
        return zipOpenNewFileInZip4_64(m_zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, kMadeByUnix, 0, zip64 ? 1 : 0)
            == ZIP_OK;
    }

    CopyResult CopyOpenEntry(unzFile source, const unz_file_info64& info, const QByteArray& name,
                             std::vector<char> globalExtra, const std::string& comment, int method, int level)
    {
        std::vector<char> localExtra;
        const int localSize = unzGetLocalExtrafield(source, nullptr, 0);
        if (localSize < 0)
            return CopyResult::ReadFailed;
        localExtra.resize(static_cast<std::size_t>(localSize));
        if (localSize > 0
            && unzGetLocalExtrafield(source, localExtra.data(), static_cast<unsigned>(localSize))
                != localSize)
            return CopyResult::ReadFailed;
        DropZip64Block(localExtra);
        DropZip64Block(globalExtra);

        zip_fileinfo entry {};
        entry.dosDate = info.dosDate;
        entry.internal_fa = info.internal_fa;
        entry.external_fa = info.external_fa;
        const bool zip64
            = info.uncompressed_size >= kZip64Threshold || info.compressed_size >= kZip64Threshold;
        if (zipOpenNewFileInZip4_64(
                m_zip, name.constData(), &entry, localExtra.data(), static_cast<uInt>(localExtra.size()),
                globalExtra.data(), static_cast<uInt>(globalExtra.size()),
                comment.empty() ? nullptr : comment.c_str(), method, level, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                Z_DEFAULT_STRATEGY, nullptr, 0, info.version, info.flag & ~kFlagsSetByWriter, zip64 ? 1 : 0)
            != ZIP_OK)
            return CopyResult::WriteFailed;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const int got = unzReadCurrentFile(source, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0)
                return CopyResult::ReadFailed;
            if (got == 0)
                break;
            if (zipWriteInFileInZip(m_zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK)
                return CopyResult::WriteFailed;
        }
        return zipCloseFileInZipRaw64(m_zip, info.uncompressed_size, info.crc) == ZIP_OK
            ? CopyResult::Ok
            : CopyResult::WriteFailed;
    }

    QString m_target;
    QTemporaryFile m_temp;
    zipFile m_zip = nullptr;
};

struct UnzipCloser
{
    void operator()(void* archive) const { unzClose(archive); }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

// The name of the current entry; nothing when the archive cannot say.
std::optional<QByteArray> CurrentEntry(unzFile archive, unz_file_info64& info)
{
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    QByteArray name(static_cast<qsizetype>(info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                nullptr, 0)
        != UNZ_OK)
        return std::nullopt;
    return name;
}

// Copies every entry but the one named `replaced` into the writer.
ZipResult CopyOtherEntries(unzFile source, CArchiveWriter& writer, const QByteArray& replaced)
{
    for (int step = unzGoToFirstFile(source); step != UNZ_END_OF_LIST_OF_FILE;
         step = unzGoToNextFile(source)) {
        if (step != UNZ_OK)
            return ZipResult::ArchiveUnreadable;
        unz_file_info64 info {};
        const std::optional<QByteArray> name = CurrentEntry(source, info);
        if (!name)
            return ZipResult::ArchiveUnreadable;
        if (SameEntryName(*name, replaced))
            continue;
        switch (writer.CopyEntry(source, info, *name)) {
        case CArchiveWriter::CopyResult::Ok:
            break;
        case CArchiveWriter::CopyResult::ReadFailed:
            return ZipResult::ArchiveUnreadable;
        case CArchiveWriter::CopyResult::WriteFailed:
            return ZipResult::RewriteFailed;
        }
    }
    return ZipResult::Ok;
}

QByteArray GlobalComment(unzFile archive)
{
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.size_comment == 0)
        return {};
    QByteArray comment(static_cast<qsizetype>(global.size_comment), '\0');
    const int got = unzGetGlobalComment(archive, comment.data(), static_cast<uLong>(comment.size()));
    return got > 0 ? comment.left(got) : QByteArray();
}

// Regular files of a folder (no folders, no links to them), by name.
QFileInfoList RegularFiles(const QString& folder)
{
    QFileInfoList files;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.isFile())
            files.append(entry);
    return files;
}

} // namespace

ZipResult PackVid5Folder(const QString& folderPath)
{
    const QString folder = QDir::cleanPath(folderPath);
    const QString name = QFileInfo(folder).fileName();
    QFile vidFile(folder + QLatin1Char('/') + name);
    if (name.isEmpty() || !vidFile.open(QIODevice::ReadOnly))
        return ZipResult::MissingInput;

    CArchiveWriter writer(folder + QStringLiteral(".zip"));
    if (!writer.IsOpen() || !writer.AddFile(EntryNameBytes(name), vidFile)
        || !writer.AddFolder(QByteArray(kZipFilesFolder)))
        return ZipResult::RewriteFailed;
    // One pass over the attachments: the entries are new, so nothing needs
    // replacing, and the archive is not rebuilt once per file.
    for (const QFileInfo& entry : RegularFiles(folder + QStringLiteral("/Files"))) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return ZipResult::MissingInput;
        if (!writer.AddFile(QByteArray(kZipFilesFolder) + EntryNameBytes(entry.fileName()), file))
            return ZipResult::RewriteFailed;
    }
    return writer.Finish() ? ZipResult::Ok : ZipResult::RewriteFailed;
}

ZipResult AddOrReplaceZipEntry(const QString& archivePath, const QString& entryName, const QString& filePath)
{
    QFile archiveFile(archivePath);
    QFile file(filePath);
    if (!QFileInfo(archivePath).isFile() || !archiveFile.open(QIODevice::ReadOnly)
        || !QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly))
        return ZipResult::MissingInput;
    archiveFile.close();

    UnzipHandle source(unzOpen64(QFile::encodeName(archivePath).constData()));
    if (!source)
        return ZipResult::ArchiveUnreadable;
    CArchiveWriter writer(archivePath);
    if (!writer.IsOpen())
        return ZipResult::RewriteFailed;
    const QByteArray name = EntryNameBytes(entryName);
    if (const ZipResult copied = CopyOtherEntries(source.get(), writer, name); copied != ZipResult::Ok)
        return copied;
    if (!writer.AddFile(name, file))
        return ZipResult::RewriteFailed;
    const QByteArray comment = GlobalComment(source.get());
    source.reset();
    return writer.Finish(comment) ? ZipResult::Ok : ZipResult::RewriteFailed;
}
