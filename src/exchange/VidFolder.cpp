/*
 * Stores and exports record attachments next to a version 4.0 vID file. ExportVidFolder creates
 * the private folder, writes the vID text through WriteExportFile, then writes each attachment
 * encrypted under its record's key into the Files folder, counting failures without stopping.
 * EncryptAttachmentFile and DecryptAttachmentFile share InPieces to run the block cipher over
 * fixed-size pieces, and ReadAttachmentFile reverses the export with size and stem checks.
 */
#include "exchange/VidFolder.h"

#include "exchange/Attachments.h"
#include "model/Record.h"
#include "security/Blowfish.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Attachments are stored padded to the attachment cipher's 24-byte blocks;
// an attachment file adds no more than that.
constexpr qint64 kMaxAttachmentFileBytes = kMaxAttachmentBytes + 24;

QString AttachmentFolder(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(kAttachmentFolderName.data(),
                                                     qsizetype(kAttachmentFolderName.size())));
}

QString AttachmentPath(const QString& folder, std::string_view stem)
{
    return QDir(AttachmentFolder(folder))
        .filePath(QString::fromLatin1(stem.data(), qsizetype(stem.size())) + QString::fromLatin1(kAttachmentSuffix.data(), qsizetype(kAttachmentSuffix.size())));
}

// A folder of ours, closed to others; an existing one is used as it is.
bool MakePrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing path is accepted only when it is a directory; its mode is left as it is.
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

template<typename Step>
std::string InPieces(std::string data, Step step)
{
    // Pieces of 4096 bytes keep block alignment, since the padded data and every piece except the
    // last are multiples of 8; empty data makes no call.
    for (std::size_t at = 0; at < data.size(); at += kAttachmentPieceBytes) {
        const std::size_t length = std::min(kAttachmentPieceBytes, data.size() - at);
        step(reinterpret_cast<unsigned char*>(data.data() + at), length);
    }
    return data;
}

} // namespace

std::string EncryptAttachmentFile(std::string_view key, std::string_view data)
{
    const CBlowfish cipher(key);
    std::string padded(data);
    // Rounds up to whole blocks: 10 bytes are padded with six zeros to 16.
    padded.resize((data.size() + CBlowfish::kBlockSize - 1) / CBlowfish::kBlockSize * CBlowfish::kBlockSize, '\0');
    return InPieces(std::move(padded),
                    [&](unsigned char* piece, std::size_t length) { cipher.EncryptEcb(piece, length); });
}

std::string DecryptAttachmentFile(std::string_view key, std::string_view fileContents)
{
    const CBlowfish cipher(key);
    // A trailing partial block is cut off: 4100 bytes decrypt as 4096.
    std::string data(fileContents.substr(0, fileContents.size() - fileContents.size() % CBlowfish::kBlockSize));
    return InPieces(std::move(data),
                    [&](unsigned char* piece, std::size_t length) { cipher.DecryptEcb(piece, length); });
}

bool IsAttachmentStem(std::string_view stem)
{
    return !stem.empty() && stem.size() <= 64 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

bool ReadAttachmentFile(const QString& folder, std::string_view stem, std::string_view key, std::string& contents)
{
    contents.clear();
    if (!IsAttachmentStem(stem) || key.empty())
        return false;
    QFile file(AttachmentPath(folder, stem));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit detects an oversized file without loading all of it.
    const QByteArray bytes = file.read(kMaxAttachmentFileBytes + 1);
    if (bytes.size() > kMaxAttachmentFileBytes || file.error() != QFileDevice::NoError)
        return false;
    contents = DecryptAttachmentFile(key, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // What lies beyond the limit can only be padding, and must be all zero.
    if (qint64(contents.size()) > kMaxAttachmentBytes) {
        const std::string_view tail = std::string_view(contents).substr(std::size_t(kMaxAttachmentBytes));
        if (tail.find_first_not_of('\0') != std::string_view::npos) {
            contents.clear();
            return false;
        }
        contents.resize(std::size_t(kMaxAttachmentBytes));
    }
    return true;
}

VidFolderExport ExportVidFolder(const QString& folder, const QString& name,
                                const std::vector<const CRecord*>& records, const CTypesList& types,
                                const CCategoryList& groups, const std::string& password)
{
    VidFolderExport result;
    const QString vidFolder = QDir(folder).filePath(name);
    // A name with a slash or an empty name would not name one folder inside folder.
    if (name.isEmpty() || name.contains('/') || !MakePrivateFolder(vidFolder)) {
        result.status = ExportFileStatus::CreateFailed;
        return result;
    }
    VidExportOptions options;
    options.password = password;
    options.withAttachments = true;
    // The vID file sits inside its own folder under the same name.
    result.filePath = QDir(vidFolder).filePath(name);
    result.status = WriteExportFile(result.filePath, BuildVidText(records, types, groups, options));
    if (result.status != ExportFileStatus::Ok)
        return result;

    bool haveFolder = false;
    for (const CRecord* record : records) {
        if (!record || record->IsRemoved() || !record->HasAttachment())
            continue;
        // The Files folder is made only once, and only when some record has an attachment; failing
        // then aborts, although the vID file is already written.
        if (!haveFolder && !(haveFolder = MakePrivateFolder(AttachmentFolder(vidFolder)))) {
            result.status = ExportFileStatus::CreateFailed;
            return result;
        }
        std::string contents;
        // The stem is the text of the record's identifier, which IsAttachmentStem's character
        // rules are meant for.
        const std::string stem = UidToText(record->GetUID());
        // A failed read or write counts against that attachment only and the loop goes on.
        if (!LoadAttachment(*record, contents)
            || WriteExportFile(AttachmentPath(vidFolder, stem),
                               EncryptAttachmentFile(record->GetAttachmentKey(), contents))
                != ExportFileStatus::Ok) {
            ++result.attachmentsFailed;
            continue;
        }
        ++result.attachmentsWritten;
    }
    return result;
}
