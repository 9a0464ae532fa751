/*
 * Builds the plain CSV export text: a header line, then one line per record, with each value
 * escaped by EscapeText. It also provides an RFC 4180 quoting helper for other files.
 * CsvRecordLine and BuildCsvText both go through AppendCsvRecordLine, which looks up the type and
 * group names in the given lists.
 */
#include "exchange/CsvFormat.h"

#include "exchange/TextFields.h"
#include "model/ItemLists.h"
#include "model/Record.h"

void AppendCsvLine(std::string& out, std::string_view typeName, std::span<const std::string> fields,
                   std::string_view note, std::string_view groupName)
{
    out += EscapeText(typeName);
    // Exactly kFieldCount commas follow the type name: a shorter list leaves empty values and
    // longer lists are cut, so every line has the same number of values.
    for (std::size_t i = 0; i < std::size_t(kFieldCount); ++i) {
        out += ',';
        if (i < fields.size())
            out += EscapeText(fields[i]);
    }
    out += ',';
    out += EscapeText(note);
    out += ',';
    out += EscapeText(groupName);
    out += "\r\n";
}

void AppendQuotedCsvField(std::string& out, std::string_view value)
{
    // A value without a comma, quote, CR or LF goes in bare; a"b becomes "a""b" because each quote
    // is doubled inside the enclosing quotes.
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out.push_back('"');
    for (const char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

namespace {

void AppendCsvRecordLine(std::string& line, const CRecord& record, const CTypesList& types,
                         const CCategoryList& groups)
{
    AppendCsvLine(line, types.GetNameOf(record.GetTypeUID()), record.GetFieldStrings(), record.GetNote(),
                  groups.GetNameOf(record.GetGroupUID()));
}

} // namespace

std::string CsvRecordLine(const CRecord& record, const CTypesList& types, const CCategoryList& groups)
{
    std::string line;
    AppendCsvRecordLine(line, record, types, groups);
    return line;
}

std::string BuildCsvText(const std::vector<const CRecord*>& records, const CTypesList& types,
                         const CCategoryList& groups)
{
    // The header is followed by CR LF; null or removed records are passed over, so they leave no
    // blank line.
    std::string text(kCsvExportHeader);
    text += "\r\n";
    for (const CRecord* record : records) {
        if (record && !record->IsRemoved())
            AppendCsvRecordLine(text, *record, types, groups);
    }
    return text;
}

ExportFileStatus WriteCsvExport(const QString& path, const std::vector<const CRecord*>& records,
                                const CTypesList& types, const CCategoryList& groups)
{
    // The whole text is built in memory before WriteExportFile gets it.
    return WriteExportFile(path, BuildCsvText(records, types, groups));
}
