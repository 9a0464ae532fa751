#pragma once

#include "storage/WriteResult.h"

#include <QString>
#include <QtGlobal>
#include <string>
#include <string_view>

class CItemWriter;
class CRecord;

// A record carries at most one attached file. Its contents live in the safe
// under a key of their own (made fresh for every file and kept, under the field
// cipher, beside them); the record holds the file's name and that key.
//
// The attachment cipher pads the contents with zero bytes to a whole number of
// 24-byte blocks and the safe keeps no length beside them, so what comes back
// is the attached file's bytes followed by up to 23 zero bytes (exactly the
// attached bytes when their length is a multiple of 24). Other clients read the
// same stored bytes, which is why the padding is not told apart here.

// The largest file that may be attached: exactly this many bytes are accepted.
constexpr qint64 kMaxAttachmentBytes = 1048576;
// The largest stored contents read back, padding included; anything beyond it
// was not written by a client that keeps the limit above.
constexpr qint64 kMaxStoredAttachmentBytes = 16 * kMaxAttachmentBytes;
// A fresh key: 16 characters of lower and upper case letters, digits and symbols.
constexpr int kAttachmentKeyLength = 16;
constexpr unsigned kAttachmentKeyFlags = 15;

enum class AttachmentStatus
{
    Ok,
    TooLarge, // the file (or the stored contents) exceed the limit; nothing stored or written
    Unreadable, // the file is missing, no regular file or could not be read
    BadName, // the file's name holds characters Windows-1252 cannot hold, or is no file name
    NoKey, // no key could be made
    WriteFailed, // the server refused or the connection broke (see write)
    NoAttachment, // the record has no attachment
    NotStored, // the safe holds no attachment for the record (removed meanwhile)
    ReadFailed, // the stored contents could not be read (see sqlCode)
    NoPrivateFolder, // the private folder could not be made safe to use
    NotWritten, // the target file could not be written; nothing is left behind
};

struct AttachmentResult
{
    AttachmentStatus status = AttachmentStatus::Ok;
    WriteResult write; // what the writer said, for WriteFailed
    int sqlCode = 0; // the error code that stopped a read, for ReadFailed
    QString path; // the file written (extraction) or the file concerned

    bool IsOk() const { return status == AttachmentStatus::Ok; }
    explicit operator bool() const { return IsOk(); }
    static AttachmentResult Failed(AttachmentStatus status, const QString& path = {});
};

// Reads the whole file, encrypts it under a fresh key and writes the attachment
// row and the record's has-attachment flag (replacing any attachment the record
// had). Only then does the record take the file's name (without its folder) and
// the key: a failed store leaves the record as it was, so a record that had no
// attachment still has none.
AttachmentResult StoreAttachment(CItemWriter& writer, CRecord& record, const QString& filePath);
// The same for contents already in memory, under the given name (Windows-1252).
AttachmentResult StoreAttachmentData(CItemWriter& writer, CRecord& record, const std::string& name,
                                     std::string_view data);

// Deletes the stored attachment and clears the flag; then the record forgets
// the name and key. On failure the record is left as it was.
AttachmentResult RemoveAttachment(CItemWriter& writer, CRecord& record);

// The attachment's contents (padding included, see above), decrypted in memory.
AttachmentResult LoadAttachment(const CRecord& record, std::string& contents);
// Writes the contents to targetPath as a file of mode 0600, replacing a file of
// that name only once the new one is complete; on failure nothing is left.
AttachmentResult ExtractAttachment(const CRecord& record, const QString& targetPath);

// The attachment's name as a file name that stays inside whatever folder it
// is put in: the part after the last '/' or '\', never "." or ".."; empty when
// the record has no attachment or nothing usable is left.
QString AttachmentFileName(const CRecord& record);

// The user's private folder for opened attachments (mode 0700): in the runtime
// folder (XDG_RUNTIME_DIR) when that is the user's own and closed to others,
// else in the user's cache folder; never a folder shared with other users.
// Made when missing; empty when no such folder can be had.
QString PrivateTempFolder();
// Where an opened attachment goes: a folder of its own per record inside the
// private folder (made, mode 0700), under the attachment's file name. Empty
// when the record has no usable name or the folder cannot be had.
QString PrivateAttachmentPath(const CRecord& record);
// Removes everything inside the private folder: at exit, and at start-up for
// what a crashed session left. Returns how many entries were removed, or -1
// when the folder could not be had or something could not be removed.
int CleanPrivateTempFolder();
