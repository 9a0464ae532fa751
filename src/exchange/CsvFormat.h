#pragma once

#include "exchange/ItemTextReader.h"

#include <QString>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

class CRecord;
class CTypesList;
class CCategoryList;

// The plain CSV export: a first line "Tessarin Export File", then one line per
// record of type name, fields 1 to 10 in plain (unmasked) text, note and group
// name, each value in the escaped text form of the exchange files. It carries
// no password, icons, masks or labels.

inline constexpr std::string_view kCsvExportHeader = "Tessarin Export File";

// How writing an export file ended; the user is told with strings 602 and 603.
enum class CsvWriteStatus
{
    Ok,
    CreateFailed, // the file could not be created
    WriteFailed, // writing or closing failed (disk full, a read-only place)
};

// One record's line, CR LF included. An unknown type or group is named "Unfiled".
std::string CsvRecordLine(const CRecord& record, const CTypesList& types, const CCategoryList& groups);

// Writes the export of the given records, in the order given, to path (created
// or truncated). The file holds readable secrets: it is left with mode 0600.
// Removed records are not written.
CsvWriteStatus WriteCsvExport(const QString& path, std::span<CRecord* const> records, const CTypesList& types,
                              const CCategoryList& groups);

// Reads CSV records (the export above, or any comma-separated text): per line
// up to twelve values (type name, fields 1 to 10, note), then the group name,
// which is not used, and nothing after it. A line with fewer than two values is
// no record. A leading "Tessarin Export File" line is skipped, and so are the
// two lines of a vID 1.0 header.
class CCsvReader : public CItemTextReader
{
public:
    explicit CCsvReader(std::string_view text)
        : m_text(text)
    {
    }
    bool Next(ItemTexts& texts) override;

private:
    void SkipHeaders();

    std::string_view m_text;
    std::size_t m_pos = 0;
};
