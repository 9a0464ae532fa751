/*
 * Stores, removes, loads and extracts a record's single attachment, and manages the per-user
 * private folder where opened attachments go. Both store paths check size and name, then
 * WriteAttachment makes a fresh key and saves through CItemWriter using a scratch record, so the
 * caller's record takes the name and key only after the save succeeds. Loading reads the stored
 * bytes through CDatabaseObj under a size cap and decrypts them with the record's key, and
 * extraction writes them to a temporary file that is renamed onto the target. The folder helpers
 * check ownership and mode with lstat, mkdir and chmod, and PrivateAttachmentPath nests one folder
 * per record UID inside the private folder.
 */
#include "exchange/Attachments.h"

#include "model/Cp1252.h"
#include "model/Record.h"
#include "security/PasswordGenerator.h"
#include "security/StoredForms.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPrivateFolderName[] = "tessarin-attachments";

// Qt's file-name encoding gives the byte path that the POSIX calls below (lstat, mkdir, chmod,
// rename) need.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// A folder that only this user can enter: ours, no symbolic link, nobody
// else's permissions.
bool IsOwnClosedFolder(const QString& path)
{
    struct stat info
    {
    };
    // lstat rather than stat, so a symbolic link is judged as itself and fails S_ISDIR instead of
    // being followed.
    if (lstat(Native(path).constData(), &info) != 0)
        return false;
    // 077 masks the group and other bits, so 0700 or 0500 passes while 0750 fails.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Makes the folder (mode 0700) or takes the existing one when it is ours; a
// folder of ours that others may enter is closed to them first.
bool EnsurePrivateFolder(const QString& path)
{
    const QByteArray native = Native(path);
    // EEXIST lets an existing entry go on to the checks below, and any other mkdir error gives up;
    // the 0700 asked for is still cut by the umask, which is why the mode is checked again.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    // A symbolic link, a non-folder or a folder owned by someone else at this name is refused
    // rather than used.
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    // chmod runs only when the permission bits differ: 0755 becomes 0700, and 0700 skips the call.
    if ((info.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString PrivateBaseFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is taken only when it is absolute and passes IsOwnClosedFolder; otherwise
    // the generic cache location is used.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && IsOwnClosedFolder(runtime))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // mkpath makes missing parents; an empty location or a failed mkpath gives an empty result,
    // which PrivateTempFolder passes on.
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    return cache;
}

bool RemoveEntry(const QFileInfo& entry)
{
    // A real folder goes with its contents, but a symbolic link to a folder is removed as a link,
    // so the folder it points to is not emptied.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.absoluteFilePath()).removeRecursively();
    return QFile::remove(entry.absoluteFilePath());
}

// The stored form of the data under a fresh key, written with the name and key
// on a stand-in for the record, so the record itself changes only on success.
AttachmentResult WriteAttachment(CItemWriter& writer, CRecord& record, const std::string& name,
                                 std::string_view data)
{
    const std::string key = GeneratePassword(kAttachmentKeyLength, kAttachmentKeyFlags);
    // A key shorter than asked for counts as no key, and nothing is written.
    if (key.size() != std::size_t(kAttachmentKeyLength))
        return AttachmentResult::Failed(AttachmentStatus::NoKey);
    // The scratch record carries only the UID, name and key that SaveAttachment needs, so a failed
    // save leaves the caller's record unchanged.
    CRecord stored;
    stored.SetUID(record.GetUID());
    stored.SetAttachmentName(name);
    stored.SetAttachmentKey(key);
    if (!writer.SaveAttachment(stored, EncryptAttachment(key, data))) {
        AttachmentResult result = AttachmentResult::Failed(AttachmentStatus::WriteFailed);
        result.write = writer.GetLastResult();
        return result;
    }
    record.SetAttachmentName(name);
    record.SetAttachmentKey(key);
    return {};
}

} // namespace

AttachmentResult AttachmentResult::Failed(AttachmentStatus status, const QString& path)
{
    AttachmentResult result;
    result.status = status;
    result.path = path;
    return result;
}

AttachmentResult StoreAttachment(CItemWriter& writer, CRecord& record, const QString& filePath)
{
    const QFileInfo info(filePath);
    // Not a FIFO or device either: reading one could block or never end.
    if (!info.isFile())
        return AttachmentResult::Failed(AttachmentStatus::Unreadable, filePath);
    // The size is checked before opening so an oversized file is never read; it is checked again
    // after the read.
    if (info.size() > kMaxAttachmentBytes)
        return AttachmentResult::Failed(AttachmentStatus::TooLarge, filePath);
    const std::optional<std::string> name = ToCp1252(info.fileName());
    if (!name || name->empty())
        return AttachmentResult::Failed(AttachmentStatus::BadName, filePath);

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return AttachmentResult::Failed(AttachmentStatus::Unreadable, filePath);
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray contents = file.read(kMaxAttachmentBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return AttachmentResult::Failed(AttachmentStatus::Unreadable, filePath);
    // A file measured at 1048576 bytes that grew to 1048577 before the read returns 1048577 bytes
    // here and is refused as TooLarge.
    if (contents.size() > kMaxAttachmentBytes)
        return AttachmentResult::Failed(AttachmentStatus::TooLarge, filePath);

    // The path is set on the result whether the write succeeded or failed.
    AttachmentResult result
        = WriteAttachment(writer, record, *name, std::string_view(contents.constData(), contents.size()));
    result.path = filePath;
    return result;
}

AttachmentResult StoreAttachmentData(CItemWriter& writer, CRecord& record, const std::string& name,
                                     std::string_view data)
{
    // The limit is inclusive: 1048576 bytes pass and 1048577 fail. The name is taken as already in
    // Windows-1252, so only empty names and embedded NULs are refused.
    if (qint64(data.size()) > kMaxAttachmentBytes)
        return AttachmentResult::Failed(AttachmentStatus::TooLarge);
    if (name.empty() || name.find('\0') != std::string::npos)
        return AttachmentResult::Failed(AttachmentStatus::BadName);
    return WriteAttachment(writer, record, name, data);
}

AttachmentResult RemoveAttachment(CItemWriter& writer, CRecord& record)
{
    // The stored row is deleted first; the name and key are cleared only once that succeeds.
    if (!writer.DeleteAttachment(record.GetUID())) {
        AttachmentResult result = AttachmentResult::Failed(AttachmentStatus::WriteFailed);
        result.write = writer.GetLastResult();
        return result;
    }
    record.SetAttachmentName({});
    record.SetAttachmentKey({});
    return {};
}

AttachmentResult LoadAttachment(const CRecord& record, std::string& contents)
{
    if (!record.HasAttachment())
        return AttachmentResult::Failed(AttachmentStatus::NoAttachment);
    std::string stored;
    bool found = false;
    // The read is capped at kMaxStoredAttachmentBytes. Any code other than Ok becomes ReadFailed,
    // with the code kept in sqlCode.
    const int code = CDatabaseObj::LoadAttachmentData(record.GetUID(), std::size_t(kMaxStoredAttachmentBytes),
                                                      stored, found);
    if (code != LoadResult::Ok) {
        AttachmentResult result = AttachmentResult::Failed(AttachmentStatus::ReadFailed);
        result.sqlCode = code;
        return result;
    }
    // The record claims an attachment but no row came back, so the result is NotStored rather than
    // empty contents.
    if (!found)
        return AttachmentResult::Failed(AttachmentStatus::NotStored);
    if (qint64(stored.size()) > kMaxStoredAttachmentBytes)
        return AttachmentResult::Failed(AttachmentStatus::TooLarge);
    contents = DecryptAttachment(record.GetAttachmentKey(), stored);
    return {};
}

AttachmentResult ExtractAttachment(const CRecord& record, const QString& targetPath)
{
    std::string contents;
    AttachmentResult result = LoadAttachment(record, contents);
    // The path is set before the check, so a failed load also names the target.
    result.path = targetPath;
    if (!result)
        return result;

    // Written beside the target under a passing name (mode 0600, as QTemporaryFile
    // makes it) and renamed over it once whole: a failure removes the passing file
    // and leaves whatever file had the target's name untouched.
    const QFileInfo target(targetPath);
    // The temporary file sits in the target's folder so that rename stays on one file system and
    // replaces the target in one step.
    QTemporaryFile file(target.absoluteDir().filePath(QStringLiteral(".tessarin-XXXXXX.part")));
    if (!file.open())
        return AttachmentResult::Failed(AttachmentStatus::NotWritten, targetPath);
    // The whole length must be written, flushed from Qt's buffer and synced to disk before the
    // rename, so the renamed file is complete.
    const bool written = file.write(contents.data(), qint64(contents.size())) == qint64(contents.size())
        && file.flush() && fsync(file.handle()) == 0;
    // On any failure QTemporaryFile's destructor removes the temporary file, because auto-remove
    // is still on.
    if (!written
        || std::rename(Native(file.fileName()).constData(), Native(target.absoluteFilePath()).constData())
            != 0)
        return AttachmentResult::Failed(AttachmentStatus::NotWritten, targetPath);
    // Once renamed, the temporary name no longer exists; turning auto-remove off keeps the
    // destructor away from the finished file.
    file.setAutoRemove(false);
    return result;
}

QString AttachmentFileName(const CRecord& record)
{
    const QString name = FromCp1252(record.GetAttachmentName());
    // lastIndexOf gives -1 when there is no separator, so mid(0) keeps the whole name. For
    // "a\b/c.txt" the maximum is 3 and "c.txt" remains; "dir/" leaves an empty name and so gives
    // empty.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString last = name.mid(slash + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    return last;
}

QString PrivateTempFolder()
{
    const QString base = PrivateBaseFolder();
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QLatin1String(kPrivateFolderName));
    return EnsurePrivateFolder(folder) ? folder : QString();
}

QString PrivateAttachmentPath(const CRecord& record)
{
    const QString name = AttachmentFileName(record);
    const QString folder = PrivateTempFolder();
    if (name.isEmpty() || folder.isEmpty())
        return {};
    // The folder is named after the record's UID, so files with the same name from different
    // records do not collide.
    const QString recordFolder
        = QDir(folder).filePath(QString::fromLatin1(record.GetUID().ToString().c_str()));
    if (!EnsurePrivateFolder(recordFolder))
        return {};
    return QDir(recordFolder).filePath(name);
}

int CleanPrivateTempFolder()
{
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return -1;
    int removed = 0;
    bool failed = false;
    // Hidden and System are included so dot files and special files are removed too.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (RemoveEntry(entry))
            ++removed;
        else
            failed = true;
    }
    // A single failure makes the result -1 even after other removals; an empty folder gives 0.
    return failed ? -1 : removed;
}
