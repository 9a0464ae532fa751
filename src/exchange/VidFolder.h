#pragma once

#include "exchange/VidExport.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CRecord;
class CTypesList;
class CCategoryList;

// A vID5 folder carries records with their attachments: for a folder D and a
// file name N (ending in ".vid"), the folder D/N holds the version 4.0 file
// D/N/N and the folder D/N/Files with one file "<record identifier>.tfa" per
// attachment: its contents under Blowfish with the record's attachment key,
// zero-padded to a multiple of 8 bytes.

// Attachment files are processed in pieces of this many bytes.
constexpr std::size_t kAttachmentPieceBytes = 4096;
constexpr std::string_view kAttachmentFolderName = "Files";
constexpr std::string_view kAttachmentSuffix = ".tfa";

// The contents of an attachment file: the data zero-padded to a multiple of 8
// and encrypted piece by piece under the key text.
std::string EncryptAttachmentFile(std::string_view key, std::string_view data);
// The reverse; a partial block at the end, which no writer makes, is dropped.
std::string DecryptAttachmentFile(std::string_view key, std::string_view fileContents);

// A stem names a file inside the attachment folder only when it is made of
// letters, digits, '-' and '_': a file can never name a path outside it.
bool IsAttachmentStem(std::string_view stem);
// Reads and decrypts "<folder>/Files/<stem>.tfa". Zero bytes beyond the
// attachment limit are padding and are dropped; a larger file is refused.
// False when the stem is no stem or the file is missing, unreadable or too large.
bool ReadAttachmentFile(const QString& folder, std::string_view stem, std::string_view key, std::string& contents);

struct VidFolderExport
{
    ExportFileStatus status = ExportFileStatus::Ok; // of the folder and the vID file
    QString filePath; // the vID file written
    std::size_t attachmentsWritten = 0;
    std::size_t attachmentsFailed = 0; // could not be read from the safe or written
};

// Writes the records (in the order given) as the vID5 folder folder/name: the
// folders (mode 0700) when missing, the version 4.0 file, then each record's
// attachment, read from the safe and decrypted in memory only. Files are 0600.
VidFolderExport ExportVidFolder(const QString& folder, const QString& name,
                                const std::vector<const CRecord*>& records, const CTypesList& types,
                                const CCategoryList& groups, const std::string& password);
