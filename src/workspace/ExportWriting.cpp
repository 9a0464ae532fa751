/*
 * Carries an export from choosing a target to a written file. ChooseExportTarget asks for the
 * path. WriteExport writes the plan's records as CSV, as a vID5 folder, or as a single vID file.
 * ReportExportFailure turns the resulting status into warnings. The helpers convert stored filter
 * strings for file dialogs and count records whose texts are longer than an export keeps.
 */
#include "workspace/ExportWriting.h"

#include "exchange/CsvFormat.h"
#include "exchange/TextFields.h"
#include "exchange/VidFile.h"
#include "exchange/VidFolder.h"
#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "storage/DatabaseObj.h"
#include "workspace/GetFileNameDlg.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

ExportOutcome WriteExport(const ExportPlan& plan, const CDatabaseObj& database)
{
    const std::vector<const CRecord*> records = ConstRecords(plan.records);
    // CSV is tested first, so it wins when folder is also set. The password is not used for CSV,
    // and no attachments are counted.
    if (plan.csv)
        return { WriteCsvExport(plan.path, records, database.GetTypes(), database.GetGroups()), 0 };
    if (plan.folder) {
        // The path names the folder itself, so it is split into its parent directory and the
        // folder's name.
        const QFileInfo folder(plan.path);
        const VidFolderExport written
            = ExportVidFolder(folder.absolutePath(), folder.fileName(), records, database.GetTypes(),
                              database.GetGroups(), plan.password);
        return { written.status, written.attachmentsFailed };
    }
    VidExportOptions options;
    options.password = plan.password;
    std::string text = BuildVidText(records, database.GetTypes(), database.GetGroups(), options);
    // A single vID file carries no attachments, so the failure count is zero.
    const ExportFileStatus status = WriteExportFile(plan.path, text);
    return { status, 0 };
}

bool ReportExportFailure(QWidget* parent, const ExportOutcome& outcome)
{
    switch (outcome.status) {
    case ExportFileStatus::CreateFailed:
        // A file that could not be created gets both warnings, the creation one first.
        ShowMessage(parent, LoadString(StringId::ExportFileNotCreated), MessageIcon::Warning);
        ShowMessage(parent, LoadString(StringId::ExportFileNotWritten), MessageIcon::Warning);
        return false;
    case ExportFileStatus::WriteFailed:
        ShowMessage(parent, LoadString(StringId::ExportFileNotWritten), MessageIcon::Warning);
        return false;
    case ExportFileStatus::Ok:
        break;
    }
    return true;
}

bool ChooseExportTarget(QWidget* parent, bool csv, bool folder, QString& path)
{
    // For a folder target, csv is not consulted.
    if (folder) {
        const QString location = ChooseFolder(parent, LoadString(StringId::ChooseExportLocation));
        if (location.isEmpty())
            return false;
        // Cancelling either the folder choice or the name dialog returns false and leaves path
        // unchanged.
        CGetFileNameDlg name(location, parent);
        if (name.exec() != QDialog::Accepted)
            return false;
        path = name.FilePath();
        return true;
    }
    // The suffix passed here is "csv" or "vid", matching the filter.
    path = ChooseFileToSave(parent, LoadString(StringId::ExportFileTitle),
                            DialogFilter(csv ? StringId::CsvSaveFilter : StringId::VidSaveFilter),
                            csv ? QStringLiteral("csv") : QStringLiteral("vid"));
    return !path.isEmpty();
}

QString DialogFilter(StringId id)
{
    const QStringList parts = LoadString(id).split(QLatin1Char('|'));
    QStringList names;
    // Parts are read as name/pattern pairs, and only the names are kept. Example: "A (*.a)|*.a|B
    // (*.b)|*.b||" splits into six parts. Indexes 0 and 2 give the names, and index 4 is empty and
    // skipped, giving "A (*.a);;B (*.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            names << parts[i];
    }
    return names.join(QStringLiteral(";;"));
}

std::size_t RecordsWithLongTexts(const std::vector<CRecord*>& records)
{
    return std::size_t(std::count_if(records.begin(), records.end(), [](const CRecord* record) {
        // Each record counts once, on the first over-long text found: the note or any of the
        // kFieldCount fields. Records must be non-null.
        if (record->GetNote().size() > kMaxExchangeText)
            return true;
        for (int i = 0; i < kFieldCount; ++i) {
            if (record->GetFieldText(i).size() > kMaxExchangeText)
                return true;
        }
        return false;
    }));
}

std::vector<const CRecord*> ConstRecords(const std::vector<CRecord*>& records)
{
    // The range constructor converts each pointer to a pointer to const.
    return { records.begin(), records.end() };
}
