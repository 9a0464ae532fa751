#pragma once

#include "exchange/CsvReader.h"
#include "exchange/VidExport.h"

#include <QString>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CRecord;
class CTypesList;
class CCategoryList;

// The plain CSV export: a first line "Tessarin Export File", then one line per
// record of type name, fields 1 to 10 in plain (unmasked) text, note and group
// name, each value in the escaped text form of the exchange files. It carries
// no password, icons, masks or labels.

// Appends one line, CR LF included, made of these values: the type name,
// fields 1 to 10 (missing ones empty, further ones left out), note and group name.
void AppendCsvLine(std::string& out, std::string_view typeName, std::span<const std::string> fields,
                   std::string_view note, std::string_view groupName);

// One record's line, CR LF included. An unknown type or group is named "Unfiled".
std::string CsvRecordLine(const CRecord& record, const CTypesList& types, const CCategoryList& groups);

// The whole export of the given records, in the order given; removed records
// are left out.
std::string BuildCsvText(const std::vector<const CRecord*>& records, const CTypesList& types,
                         const CCategoryList& groups);

// Appends one value in the common CSV form of spreadsheets (RFC 4180), for
// files that other programs read rather than the exchange files: enclosed in
// double quotes when it holds a comma, a double quote, a CR or an LF, inner
// double quotes doubled, line breaks kept and nothing shortened. EscapeText
// cannot serve here: it turns line breaks into vertical tabs and cuts long values.
void AppendQuotedCsvField(std::string& out, std::string_view value);

// Writes that export to path as WriteExportFile does (mode 0600, the old file
// replaced only by a complete new one).
ExportFileStatus WriteCsvExport(const QString& path, const std::vector<const CRecord*>& records,
                                const CTypesList& types, const CCategoryList& groups);
