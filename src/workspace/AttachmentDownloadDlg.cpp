/*
 * Shows a record's attachment name with two choices and, on OK, writes the attachment out through
 * ExtractAttachment. It either writes to the path PrivateAttachmentPath gives and opens that file
 * with the desktop, or writes into a folder the user picks and opens that folder. accept() checks
 * the record, then hands off to one helper. A helper returns false either after Fail has already
 * rejected the dialog, or when the user backed out of a picker or the replace question, which
 * leaves the dialog open.
 */
#include "workspace/AttachmentDownloadDlg.h"

#include "exchange/Attachments.h"
#include "model/Record.h"
#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_AttachmentDownloadDlg.h"
#include "workspace/AttachmentMessages.h"
#include "workspace/RecordIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

CAttachmentDownloadDlg::CAttachmentDownloadDlg(const CRecord& record, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CAttachmentDownloadDlg>())
    , m_record(record)
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::AttachmentDownloadTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->fileIcon->setPixmap(CRecordIcons::Glyph("attachment").pixmap(32, 32));
    // The name comes from the safe: shown as it is, never as markup.
    m_ui->fileName->setText(AttachmentFileName(record));
    // Bolds a copy of the label's own font, so the name keeps the dialog's font family and size.
    QFont bold = m_ui->fileName->font();
    bold.setBold(true);
    m_ui->fileName->setFont(bold);
    m_ui->questionLabel->setText(LoadString(StringId::AttachmentDownloadQuestion));
    m_ui->openChoice->setText(LoadString(StringId::AttachmentOpenChoice));
    m_ui->folderChoice->setText(LoadString(StringId::AttachmentShowInFolderChoice));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CAttachmentDownloadDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CAttachmentDownloadDlg::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    m_ui->openChoice->setFocus();
    setMinimumWidth(380);
    adjustSize();
}

CAttachmentDownloadDlg::~CAttachmentDownloadDlg() = default;

CAttachmentDownloadDlg::Choice CAttachmentDownloadDlg::GetChoice() const
{
    // Open is reported whenever the folder choice is unchecked, including when neither radio
    // button is checked.
    return m_ui->folderChoice->isChecked() ? Choice::ShowInFolder : Choice::Open;
}

void CAttachmentDownloadDlg::SetChoice(Choice choice)
{
    (choice == Choice::Open ? m_ui->openChoice : m_ui->folderChoice)->setChecked(true);
}

void CAttachmentDownloadDlg::accept()
{
    // The record may have lost its attachment since the dialog opened; the dialog then closes as
    // cancelled, with no message.
    if (!m_record.HasAttachment()) {
        QDialog::reject();
        return;
    }
    // An empty name ends the dialog with a message before any file is written.
    if (AttachmentFileName(m_record).isEmpty()) {
        Fail(LoadString(StringId::AttachmentNameUnusable));
        return;
    }
    // Only a true result accepts here. A false one either follows Fail, which has already rejected
    // the dialog, or a cancelled choice, which keeps the dialog open.
    const bool done = GetChoice() == Choice::Open ? OpenInPrivateFolder() : SaveIntoChosenFolder();
    if (done)
        QDialog::accept();
}

bool CAttachmentDownloadDlg::OpenInPrivateFolder()
{
    const QString path = PrivateAttachmentPath(m_record);
    if (path.isEmpty()) {
        Fail(LoadString(StringId::AttachmentNoPrivateFolder));
        return false;
    }
    const AttachmentResult result = ExtractAttachment(m_record, path);
    if (!result) {
        Fail(AttachmentFailureText(result));
        return false;
    }
    // The file is already written, so a desktop that cannot open it only earns a warning, and the
    // dialog still closes as done.
    if (!OpenWithDesktop(QUrl::fromLocalFile(path)))
        ShowMessage(this, LoadString(StringId::AttachmentOpenFailed).arg(AttachmentFileName(m_record)),
                    MessageIcon::Warning);
    return true;
}

bool CAttachmentDownloadDlg::SaveIntoChosenFolder()
{
    const QString folder = ChooseFolder(this, LoadString(StringId::ChooseDownloadLocation));
    if (folder.isEmpty())
        return false; // back to the question
    const QString name = AttachmentFileName(m_record);
    const QString path = QDir(folder).filePath(name);
    // An existing file is replaced only on an explicit Yes; No is the default, so Return keeps the
    // file.
    if (QFileInfo::exists(path)) {
        MessageRequest question { this,
                                  LoadString(StringId::AttachmentReplaceQuestion).arg(name),
                                  {},
                                  MessageIcon::Warning,
                                  MessageButtons::YesNo };
        question.noIsDefault = true;
        if (ShowMessage(question) != MessageAnswer::Yes)
            return false; // back to the question
    }
    const AttachmentResult result = ExtractAttachment(m_record, path);
    if (!result) {
        Fail(AttachmentFailureText(result));
        return false;
    }
    // Opening the folder is best effort: its result is not checked, and the save counts as done.
    OpenWithDesktop(QUrl::fromLocalFile(folder));
    return true;
}

// Warns, then closes the dialog as rejected; callers return false right after, so accept() does
// not accept it as well.
void CAttachmentDownloadDlg::Fail(const QString& message)
{
    ShowMessage(this, message, MessageIcon::Warning);
    QDialog::reject();
}
