#pragma once

#include <QString>

// How an archive operation ended. The numbers are those the mail export and
// other clients know.
enum class ZipResult
{
    Ok = 0,
    MissingInput = 512, // the archive or the file to add does not exist or cannot be opened
    RewriteFailed = 1024, // the new archive could not be written or put in place
    ArchiveUnreadable = 2048, // the archive exists but is not a zip archive we can read
};

// Name of the folder entry and of the prefix of the attachment entries.
inline constexpr char kZipFilesFolder[] = "Files/";

// Packs an exported vID5 folder D/N (holding the vID file D/N/N and the
// attachments in D/N/Files) into D/N.zip: the entry N, the folder entry
// "Files/" and one entry "Files/<name>" per regular file of D/N/Files. Entry
// names use '/', as the zip format requires. An existing archive of that name
// is replaced only once the new one is complete.
ZipResult PackVid5Folder(const QString& folderPath);

// Puts the file at filePath into the archive as entryName, replacing an entry
// of that name (letter case ignored) and keeping every other entry as it is.
// The new archive is written beside the old one and renamed over it, so a
// failure never leaves a half-written archive under the old name.
ZipResult AddOrReplaceZipEntry(const QString& archivePath, const QString& entryName, const QString& filePath);
