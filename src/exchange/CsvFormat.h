#pragma once

#include "exchange/CsvReader.h"
#include "exchange/VidExport.h"

#include <QString>
#include <string>
#include <vector>

class CRecord;
class CTypesList;
class CCategoryList;

// The plain CSV export: a first line "Tessarin Export File", then one line per
// record of type name, fields 1 to 10 in plain (unmasked) text, note and group
// name, each value in the escaped text form of the exchange files. It carries
// no password, icons, masks or labels.

// One record's line, CR LF included. An unknown type or group is named "Unfiled".
std::string CsvRecordLine(const CRecord& record, const CTypesList& types, const CCategoryList& groups);

// The whole export of the given records, in the order given; removed records
// are left out.
std::string BuildCsvText(const std::vector<const CRecord*>& records, const CTypesList& types,
                         const CCategoryList& groups);

// Writes that export to path as WriteExportFile does (mode 0600, the old file
// replaced only by a complete new one).
ExportFileStatus WriteCsvExport(const QString& path, const std::vector<const CRecord*>& records,
                                const CTypesList& types, const CCategoryList& groups);
