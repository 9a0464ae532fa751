// The import and export commands of the main view: who may run them, the
// dialogs that ask for the records, the file and the password, the work behind
// the progress window and what the user is told afterwards. Dropped files and
// files handed over by a second instance of the program come in here too.

#include "app/BasicProgressBar.h"
#include "app/TessarinDesktopApp.h"
#include "exchange/CsvFormat.h"
#include "exchange/ImportFile.h"
#include "exchange/TextFields.h"
#include "exchange/VidExport.h"
#include "exchange/VidFile.h"
#include "exchange/VidFolder.h"
#include "exchange/ZipArchive.h"
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "model/User.h"
#include "platform/DesktopFiles.h"
#include "platform/GuiThread.h"
#include "platform/MailClient.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "security/WipeSecret.h"
#include "storage/AppPrefs.h"
#include "storage/DatabaseObj.h"
#include "workspace/ExportImportTipDlg.h"
#include "workspace/ExportRecordsDlg.h"
#include "workspace/ExportWriting.h"
#include "workspace/GetExportPasswordDlg.h"
#include "workspace/GetFileNameDlg.h"
#include "workspace/GetImportPasswordDlg.h"
#include "workspace/ImportRecordsJob.h"
#include "workspace/TessarinDesktopView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unordered_set>

namespace {

using ExportKind = CTessarinDesktopView::ExportKind;
using TipKind = CExportImportTipDlg::TipKind;

QString WithAppName(StringId id)
{
    return LoadString(id).replace(QStringLiteral("%s"), ApplicationTitle());
}

// A secret typed in a dialog as the bytes the exchange files use.
std::string PasswordBytes(const QString& typed)
{
    return ToCp1252(typed).value_or(std::string());
}

std::vector<CRecord*> LiveOnly(std::vector<CRecord*> records)
{
    std::erase_if(records, [](const CRecord* record) { return !record || record->IsRemoved(); });
    return records;
}

bool AnyAttachment(const std::vector<CRecord*>& records)
{
    return std::any_of(records.begin(), records.end(),
                       [](const CRecord* record) { return record->HasAttachment(); });
}

// The tip before a vID5 folder is exported or imported, when the user has not
// turned it off. False when the user did not choose Continue.
bool PassTip(TipKind kind, const CUserItem* user, QWidget* parent)
{
    // The export tip is the low half of the flags, the import tip the high half.
    const auto prefs = CAppPrefMgr::GetInstance();
    const int32_t flags = prefs->GetExportImportTip();
    const int32_t half = kind == TipKind::Export ? 0x0000FFFF : int32_t(0xFFFF0000u);
    if ((flags & half) == 0)
        return true;
    CExportImportTipDlg tip(kind, parent);
    if (tip.exec() != QDialog::Accepted)
        return false;
    if (tip.DontShowAgain())
        prefs->SetExportImportTip(user, flags & ~half);
    return true;
}

// Writes the export behind the progress window and tells the user how it went.
bool RunExport(QWidget* parent, const ExportPlan& plan, const CDatabaseObj& database)
{
    ExportOutcome outcome;
    CBasicProgressBar::Run(
        CBasicProgressBar::ExportRecords, [&] { outcome = WriteExport(plan, database); }, parent);
    if (!ReportExportFailure(parent, outcome))
        return false;
    ShowMessage(parent, LoadString(StringId::ExportSucceeded), MessageIcon::Information);
    if (outcome.attachmentsFailed != 0)
        ShowMessage(parent, LoadString(StringId::ExportAttachmentsFailed).arg(outcome.attachmentsFailed),
                    MessageIcon::Warning);
    return true;
}

// After a successful export: offers to send the file, or the zip archive of a
// vID5 folder, with the desktop's mail client.
void OfferMail(QWidget* parent, const QString& path, bool folder)
{
    if (ShowMessage(parent, LoadString(StringId::MailExportQuestion), MessageIcon::Question, {},
                    MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    // The mail client may take its time to come up: the hand-over runs on a
    // worker. A failed packing or mail is not reported: the export itself
    // succeeded and was reported.
    const QString subject = LoadString(StringId::MailExportSubject);
    CBasicProgressBar::Run(
        CBasicProgressBar::OperationInProgress,
        [&] {
            if (!folder) {
                SendFileByMail(path, subject);
                return;
            }
            const QString archive = path + QStringLiteral(".zip");
            if (PackVid5Folder(path) == ZipResult::Ok)
                SendFileByMail(archive, subject);
            // The archive holds the export's secrets in a second place: it goes
            // whatever became of the mail.
            QFile::remove(archive);
        },
        parent);
}

} // namespace

// ---------------------------------------------------------------------------
// Export

CCategoryItem* CTessarinDesktopView::ImportGroup() const
{
    CCategoryItem* group = m_app.GetDatabase().GetGroups().FindGroup(m_currentGroup);
    return group && !group->IsRemoved() ? group : nullptr;
}

bool CTessarinDesktopView::IsPersonalGroupSelected() const
{
    const CUserItem* user = User();
    const CCategoryItem* group = ImportGroup();
    return user && group && group->IsPersonalGroupOf(user->GetUserName());
}

void CTessarinDesktopView::ExportRecords(ExportKind kind)
{
    const CUserItem* user = User();
    const bool mayExport = user && user->CanDo(Permission::KindData, Permission::Export, nullptr);
    if (!mayExport && !IsPersonalGroupSelected()) {
        ShowMessage(this, RefusalMessage(Refusal::ExportRecords));
        return;
    }
    if (kind == ExportKind::Vid && !PassTip(TipKind::Export, user, this))
        return;

    ExportRecordSets sets;
    for (CRecord* record : m_app.GetDatabase().GetRecords().Records()) {
        if (!record->IsRemoved())
            sets.all.push_back(record);
    }
    sets.view = LiveOnly(ShownRecords());
    // The selection in the order the view shows it.
    const std::vector<CRecord*> selected = GetSelectedRecords();
    const std::unordered_set<const CRecord*> chosen(selected.begin(), selected.end());
    for (CRecord* record : sets.view) {
        if (chosen.contains(record))
            sets.selection.push_back(record);
    }
    CExportRecordsDlg choose(sets, mayExport, kind == ExportKind::Vid, this);
    if (choose.exec() != QDialog::Accepted)
        return;

    ExportPlan plan;
    plan.csv = kind == ExportKind::Csv;
    plan.records = LiveOnly(choose.ChosenRecords());
    if (plan.records.empty()) {
        ShowMessage(this, LoadString(StringId::NothingToExport), MessageIcon::Information);
        return;
    }
    if (const std::size_t cut = RecordsWithLongTexts(plan.records); cut != 0) {
        const QString question = LoadString(StringId::ExportTextsCut).arg(cut);
        if (ShowMessage(this, question, MessageIcon::Question, {}, MessageButtons::YesNo)
            != MessageAnswer::Yes)
            return;
    }
    plan.folder = kind == ExportKind::Vid && choose.WithAttachments() && AnyAttachment(plan.records);
    if (!ChooseExportTarget(this, plan.csv, plan.folder, plan.path))
        return;
    if (kind == ExportKind::Vid) {
        CGetExportPasswordDlg password(this);
        if (password.exec() != QDialog::Accepted)
            return;
        plan.password = PasswordBytes(password.Password());
    }
    const bool written = RunExport(this, plan, m_app.GetDatabase());
    WipeSecret(plan.password);
    if (written)
        OfferMail(this, plan.path, plan.folder);
}

// ---------------------------------------------------------------------------
// Import

bool CTessarinDesktopView::MayImportFromMenu() const
{
    const CUserItem* user = User();
    const bool mayImport = user && user->CanDo(Permission::KindData, Permission::Import, nullptr)
        && user->CanDo(Permission::KindRecord, Permission::Add, nullptr)
        && user->CanDo(Permission::KindType, Permission::Add, nullptr);
    return mayImport || IsPersonalGroupSelected();
}

bool CTessarinDesktopView::MayImportFiles() const
{
    const CUserItem* user = User();
    return user && user->CanDo(Permission::KindData, Permission::Import, nullptr);
}

bool CTessarinDesktopView::HasImportGroup() const
{
    return ImportGroup() != nullptr;
}

void CTessarinDesktopView::ImportRecords(ExchangeFormat format)
{
    if (!HasImportGroup()) {
        ShowMessage(this, LoadString(StringId::NeedGroupToImport), MessageIcon::Information);
        return;
    }
    if (!MayImportFromMenu()) {
        ShowMessage(this, RefusalMessage(Refusal::ImportRecord));
        return;
    }
    QString path;
    if (format == ExchangeFormat::Vid4) {
        if (!PassTip(TipKind::Import, User(), this))
            return;
        const QString folder = ChooseFolder(this, LoadString(StringId::ChooseVidFolder));
        if (folder.isEmpty())
            return;
        // A vID5 folder holds its vID file under the folder's own name.
        path = QDir(folder).filePath(QFileInfo(QDir::cleanPath(folder)).fileName());
    } else {
        const bool csv = format == ExchangeFormat::CsvExport;
        path = ChooseFileToOpen(this, LoadString(StringId::ImportFileTitle),
                                DialogFilter(csv ? StringId::CsvOpenFilter : StringId::VidOpenFilter));
        if (path.isEmpty())
            return;
    }
    ImportFileAs(path, format);
}

void CTessarinDesktopView::ImportFile(const QString& path)
{
    // Dropped files were checked before; a file handed over by another
    // instance of the program needs the same right as a dropped one.
    if (!MayImportFiles()) {
        ShowMessage(this, RefusalMessage(Refusal::ImportRecord));
        return;
    }
    if (!HasImportGroup()) {
        ShowMessage(this, LoadString(StringId::NeedGroupToImport), MessageIcon::Information);
        return;
    }
    ImportFileAs(path, ExchangeFormat::PlainText);
}

void CTessarinDesktopView::ImportFileAs(const QString& path, ExchangeFormat requested)
{
    CCategoryItem* group = ImportGroup();
    if (!group)
        return;
    CImportRecordsJob::Source source;
    if (!ReadImportFile(path, source.text)) {
        ShowMessage(this, LoadString(StringId::ImportFileUnreadable), MessageIcon::Warning);
        return;
    }
    const ImportFormatChoice format = ChooseImportFormat(source.text, requested);
    switch (format.status) {
    case ImportFileStatus::FutureVid:
        ShowMessage(this, LoadString(StringId::FutureVidFile), MessageIcon::Warning);
        return;
    case ImportFileStatus::NotText:
    case ImportFileStatus::Unreadable:
        ShowMessage(this, WithAppName(StringId::FileTypeNotRecognised), MessageIcon::Warning);
        return;
    case ImportFileStatus::Ok:
        break;
    }
    source.format = format.format;
    if (IsReadableVid(source.format) && VidHasPassword(source.text)) {
        const std::string_view text = source.text;
        CGetImportPasswordDlg ask(
            [text](const QString& typed) {
                const std::optional<std::string> bytes = ToCp1252(typed);
                return bytes && CheckVidPassword(text, *bytes) == VidPasswordCheck::Accepted;
            },
            this);
        if (ask.exec() != QDialog::Accepted)
            return;
        source.password = PasswordBytes(ask.Password());
    }
    source.attachmentFolder = QFileInfo(path).absolutePath();
    RunImport(group->GetUID(), std::move(source));
}

void CTessarinDesktopView::RunImport(const CUID& group, CImportRecordsJob::Source source)
{
    CImportRecordsJob job(m_app, group, std::move(source));
    const CImportRecordsJob::Result result = job.Run(this, [this](const std::vector<CRecord*>& records) {
        RunOnGuiThread([&] { m_app.OnRecordsImported(records); });
        ReportImportedRecords(records);
    });
    if (result.cancelled) {
        ShowMessage(this, LoadString(StringId::ImportCancelled).arg(result.records.size()).arg(result.inFile),
                    MessageIcon::Information);
        return;
    }
    if (result.failed != 0) {
        MessageRequest request;
        request.parent = this;
        request.text = LoadString(StringId::ImportRecordsFailed).arg(result.failed).arg(result.inFile);
        request.icon = MessageIcon::Warning;
        if (!result.lastFailure.IsOk())
            request.details = QString::fromStdString(result.lastFailure.Describe());
        ShowMessage(request);
    }
    if (result.attachmentsFailed != 0)
        ShowMessage(this, LoadString(StringId::ImportAttachmentsFailed).arg(result.attachmentsFailed),
                    MessageIcon::Warning);
}
