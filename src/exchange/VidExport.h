#pragma once

#include "exchange/VidFile.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRecord;
class CTypeItem;
class CTypesList;
class CCategoryList;

// How writing an export file ended. The caller tells the user: CreateFailed
// is string 602, WriteFailed string 603.
enum class ExportFileStatus
{
    Ok,
    CreateFailed, // the file (or its folder) could not be created
    WriteFailed, // writing, flushing or putting the file in place failed
};

struct VidExportOptions
{
    std::string password; // empty: a file without password
    // Version 4.0, whose record lines name each record's attachment (stem: the
    // record's identifier); otherwise version 3.0.
    bool withAttachments = false;
};

// The type line of a record's type: the type's name, its ten labels (a label
// left empty is written as the default one), mask word and icon. Without a type
// (none, or one missing from the list) the type "Unfiled" with icon 31, mask 0
// and the default labels: a full line, so that every reader takes the 0 as the
// mask word.
CVidItem VidTypeItem(const CTypeItem* type);
// The record line: icon, the ten values unmasked, mask word, the ten effective
// labels, the group's name ("Unfiled" when unknown), the note and, when asked,
// the attachment's name, key and the record's identifier as file stem.
CVidItem VidRecordItem(const CRecord& record, const CTypeItem* type, std::string groupName,
                       bool withAttachment);

// The text of a vID file holding the records in the order given: a type line
// before each record whose type differs from the previous record's. Removed
// records are left out.
std::string BuildVidText(const std::vector<const CRecord*>& records, const CTypesList& types,
                         const CCategoryList& groups, const VidExportOptions& options);

// Writes the whole text to path as a file of mode 0600. The text goes to a new
// file beside the target which then replaces it, so a failed write never
// leaves a half-written file, nor destroys the one that was there.
ExportFileStatus WriteExportFile(const QString& path, std::string_view text);
