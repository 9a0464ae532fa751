/*
 * Asks for an export password twice. accept() closes the dialog only when CheckPassword returns an
 * empty refusal; otherwise it shows the refusal and puts the user back in the password field.
 * CheckPassword is static, so its rules can be applied without a dialog.
 */
#include "workspace/GetExportPasswordDlg.h"

#include "model/Cp1252.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_GetExportPasswordDlg.h"

#include <QPushButton>
#include <algorithm>

CGetExportPasswordDlg::CGetExportPasswordDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CGetExportPasswordDlg>())
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::ExportPasswordTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->promptLabel->setText(LoadString(StringId::ExportPasswordPrompt));
    m_ui->passwordLabel->setText(LoadString(StringId::ExchangePasswordLabel));
    m_ui->confirmLabel->setText(LoadString(StringId::ExportConfirmLabel));
    m_ui->caseLabel->setText(LoadString(StringId::ExchangePasswordCaseNote));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CGetExportPasswordDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CGetExportPasswordDlg::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    m_ui->passwordEdit->setFocus();
    setMinimumWidth(380);
    adjustSize();
}

CGetExportPasswordDlg::~CGetExportPasswordDlg() = default;

QString CGetExportPasswordDlg::Password() const
{
    // Read after the dialog is accepted, when the text has passed CheckPassword.
    return m_ui->passwordEdit->text();
}

QString CGetExportPasswordDlg::CheckPassword(const QString& password, const QString& confirmation)
{
    // A mismatch is reported before any other rule, even when the password is also too simple.
    if (password != confirmation)
        return LoadString(StringId::ExportPasswordsDiffer);
    // A matching empty pair is accepted and means no password.
    if (password.isEmpty())
        return {};
    // front() is safe here because the password is not empty. Passwords such as "aaaa" consist of
    // one repeated character.
    const bool oneCharacter = std::all_of(password.begin(), password.end(),
                                          [first = password.front()](QChar c) { return c == first; });
    // "a" fails on length, and "aaaa" fails on repetition.
    if (password.size() < 2 || oneCharacter)
        return LoadString(StringId::ExportPasswordTooSimple);
    // The file's key is made from the Windows-1252 bytes of the password.
    if (const auto offender = FindNonCp1252Character(password)) {
        // The refusal names the first character that Windows-1252 cannot hold, in place of its %s.
        return LoadString(StringId::CharacterNotSupported)
            .replace(QStringLiteral("%s"), DescribeCodePoint(offender->codePoint));
    }
    return {};
}

void CGetExportPasswordDlg::accept()
{
    const QString refusal = CheckPassword(m_ui->passwordEdit->text(), m_ui->confirmEdit->text());
    if (refusal.isEmpty()) {
        QDialog::accept();
        return;
    }
    ShowMessage(this, refusal, MessageIcon::Warning);
    // The password is reselected for retyping; the confirmation field is left as it was.
    m_ui->passwordEdit->setFocus();
    m_ui->passwordEdit->selectAll();
}
