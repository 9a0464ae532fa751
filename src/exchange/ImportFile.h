#pragma once

#include "exchange/ItemTextReader.h"
#include "exchange/TextFields.h"
#include "exchange/VidFile.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CItemBuilder;
class CRecord;

// Reading an import file before any record is built.
enum class ImportFileStatus
{
    Ok,
    Unreadable, // missing, not a regular file, too large or a read error
    NotText, // binary content: no format of ours
    FutureVid, // a vID of a version this program does not know
};

// The largest import file read: far beyond any real export, small enough that
// reading it whole cannot exhaust the memory of a desktop.
constexpr qint64 kMaxImportFileBytes = qint64(1) << 30;

// Reads the whole file into text. False when it cannot be read.
bool ReadImportFile(const QString& path, std::string& text);

// The format the import reads a file in. requested is the command's: CsvExport
// (the CSV command), Vid4 (a vID5 folder) or PlainText (detect from the
// content, as the vID command, dropped and handed-over files do). Whatever was
// asked for, a binary file and a vID of a future version are refused, and a
// vID file is read as the version it says it is: reading another format's
// text as CSV or as vID 4.0 would only make records of garbage.
struct ImportFormatChoice
{
    ImportFileStatus status = ImportFileStatus::Ok;
    ExchangeFormat format = ExchangeFormat::PlainText;
};
ImportFormatChoice ChooseImportFormat(std::string_view text, ExchangeFormat requested);

// True for the vID versions that may carry a password.
bool IsReadableVid(ExchangeFormat format);

// Reads the records of a file in any readable format one at a time and builds
// each with the builder, so that an import can report progress and stop
// between records.
class CImportFileReader
{
public:
    // text must outlive the reader; password only matters for a protected vID
    // and must have been accepted by CheckVidPassword.
    CImportFileReader(std::string_view text, ExchangeFormat format, std::string_view password = {});
    ~CImportFileReader();

    struct Step
    {
        bool recordEntry = false; // the entry was a record (not a type line)
        CRecord* record = nullptr; // the record built, nullptr when skipped or not written
    };
    // Reads the next entry and builds it; nothing at the end of the file.
    std::optional<Step> Next(CItemBuilder& builder);

    // How many record entries the text holds (a pass of its own over the text).
    static std::size_t CountRecords(std::string_view text, ExchangeFormat format,
                                    std::string_view password = {});

private:
    std::unique_ptr<CVidReader> m_vid;
    std::unique_ptr<CItemTextReader> m_texts;
    CVidItem m_item;
    ItemTexts m_itemTexts;
};
