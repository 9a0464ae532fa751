/*
 * Asks for an import file's password and closes with OK only once the caller's test accepts what
 * was typed. Otherwise it warns and keeps the dialog open, with the typed text selected for
 * another try. Password reads the field afresh, so after OK it returns the accepted text exactly
 * as typed.
 */
#include "workspace/GetImportPasswordDlg.h"

#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_GetImportPasswordDlg.h"

#include <QPushButton>

// isCorrect is kept for the whole life of the dialog and is called once per OK press.
CGetImportPasswordDlg::CGetImportPasswordDlg(std::function<bool(const QString&)> isCorrect, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CGetImportPasswordDlg>())
    , m_isCorrect(std::move(isCorrect))
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::ImportPasswordTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->promptLabel->setText(LoadString(StringId::ImportPasswordPrompt));
    m_ui->passwordLabel->setText(LoadString(StringId::ExchangePasswordLabel));
    m_ui->caseLabel->setText(LoadString(StringId::ExchangePasswordCaseNote));
    // Asterisks on every desktop rather than whatever mark the style picks. A
    // style sheet property is the one way Qt offers this per field; the field
    // keeps the style's look otherwise.
    m_ui->passwordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CGetImportPasswordDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CGetImportPasswordDlg::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    m_ui->passwordEdit->setFocus();
    setMinimumWidth(380);
    adjustSize();
}

CGetImportPasswordDlg::~CGetImportPasswordDlg() = default;

QString CGetImportPasswordDlg::Password() const
{
    return m_ui->passwordEdit->text();
}

void CGetImportPasswordDlg::accept()
{
    const QString typed = m_ui->passwordEdit->text();
    // An empty test accepts nothing, so without one the dialog can only be cancelled.
    if (m_isCorrect && m_isCorrect(typed)) {
        QDialog::accept();
        return;
    }
    ShowMessage(this, LoadString(StringId::WrongImportPassword), MessageIcon::Warning);
    m_ui->passwordEdit->setFocus();
    // Selecting the whole text lets the next try replace it by typing.
    m_ui->passwordEdit->selectAll();
}
