#pragma once

#include "exchange/VidExport.h"
#include "resources/Strings.h"

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

class CDatabaseObj;
class CRecord;
class QWidget;

// What an export writes and where: the export commands and the backup taken
// before a type or group is deleted both write through here.
struct ExportPlan
{
    bool csv = false;
    std::vector<CRecord*> records;
    bool folder = false; // a vID5 folder: version 4.0 with the attachments
    QString path; // the file, or for a vID5 folder the folder itself
    std::string password;
};

struct ExportOutcome
{
    ExportFileStatus status = ExportFileStatus::Ok;
    std::size_t attachmentsFailed = 0;
};

// Writes the export; callable on a worker (it reads the lists, never changes them).
ExportOutcome WriteExport(const ExportPlan& plan, const CDatabaseObj& database);

// Tells the user why the file could not be written; true when it was.
bool ReportExportFailure(QWidget* parent, const ExportOutcome& outcome);

// Asks where the export goes: a folder and a file name for a vID5 folder,
// otherwise a file to save. False when the user cancelled.
bool ChooseExportTarget(QWidget* parent, bool csv, bool folder, QString& path);

// The strings table keeps file filters as "Name (*.x)|*.x|...||"; the file
// dialogs take the names, which carry their patterns, joined by ";;".
QString DialogFilter(StringId id);

// Records holding a value or note longer than an export file keeps.
std::size_t RecordsWithLongTexts(const std::vector<CRecord*>& records);

std::vector<const CRecord*> ConstRecords(const std::vector<CRecord*>& records);
