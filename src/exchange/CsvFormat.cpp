#include "exchange/CsvFormat.h"

#include "exchange/TextFields.h"
#include "model/ItemLists.h"
#include "model/Record.h"

namespace {

void AppendValue(std::string& line, std::string_view value)
{
    line += EscapeText(value);
}

void AppendCsvRecordLine(std::string& line, const CRecord& record, const CTypesList& types,
                         const CCategoryList& groups)
{
    AppendValue(line, types.GetNameOf(record.GetTypeUID()));
    for (int i = 0; i < kFieldCount; ++i) {
        line += ',';
        AppendValue(line, record.FieldView(i));
    }
    line += ',';
    AppendValue(line, record.GetNote());
    line += ',';
    AppendValue(line, groups.GetNameOf(record.GetGroupUID()));
    line += "\r\n";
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
    return WriteExportFile(path, BuildCsvText(records, types, groups));
}
