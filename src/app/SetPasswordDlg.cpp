/*
 * Shows the set-password form and leaves every decision to CPasswordChange. OK builds the entries,
 * asks Check, shows its message and closes only on a closing decision. The same form serves
 * accounts with and without a password; the protected constructor hides the old-password row for
 * the latter. The strength meter follows each change of the new password.
 */
#include "app/SetPasswordDlg.h"

#include "app/PasswordStrengthMeter.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_SetPasswordDlg.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

CSetPasswordDlg::CSetPasswordDlg(const CUserItem* user, const CPwdPolicy& policy, QWidget* parent)
    : CSetPasswordDlg(user, policy, true, parent)
{
}

CSetPasswordDlg::CSetPasswordDlg(const CUserItem* user, const CPwdPolicy& policy, bool withOldPassword,
                                 QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CSetPasswordDlg>())
    , m_change(user, withOldPassword, policy)
{
    m_ui->setupUi(this);
    setWindowIcon(ApplicationIcon());
    m_ui->oldLabel->setVisible(withOldPassword);
    m_ui->oldEdit->setVisible(withOldPassword);
    // Adds kHintQuestionCount + 1 entries, so index 0 is the placeholder and the combo's index is
    // the question number Check expects.
    for (int number = 0; number <= kHintQuestionCount; ++number)
        m_ui->questionCombo->addItem(HintQuestionText(number));
    connect(m_ui->newEdit, &QLineEdit::textChanged, this, &CSetPasswordDlg::UpdateStrength);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CSetPasswordDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CSetPasswordDlg::reject);
    AlignLabelColumns();
    // Rates the still-empty field once, so the meter shows a rating before the first key is
    // pressed.
    UpdateStrength();
    (withOldPassword ? m_ui->oldEdit : m_ui->newEdit)->setFocus();
    setMinimumWidth(440);
    adjustSize();
}

CSetPasswordDlg::~CSetPasswordDlg() = default;

void CSetPasswordDlg::AlignLabelColumns()
{
    // The two groups' fields start at one line.
    QLabel* labels[] = { m_ui->oldLabel,  m_ui->newLabel,      m_ui->confirmLabel, m_ui->strengthCaption,
                         m_ui->hintLabel, m_ui->questionLabel, m_ui->answerLabel };
    // The widest label's size hint sets the width of every label; the hidden old-password label
    // still counts.
    int width = 0;
    for (const QLabel* label : labels)
        width = std::max(width, label->sizeHint().width());
    for (QLabel* label : labels) {
        label->setMinimumWidth(width);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CSetPasswordDlg::UpdateStrength()
{
    m_ui->strengthMeter->ShowPasswordStrength(m_ui->newEdit->text());
}

void CSetPasswordDlg::accept()
{
    // The old-password field is read even when hidden. Check then ignores its value, though it
    // still converts it.
    const NewPasswordEntries entries { m_ui->oldEdit->text(),
                                       m_ui->newEdit->text(),
                                       m_ui->confirmEdit->text(),
                                       m_ui->hintEdit->text(),
                                       m_ui->questionCombo->currentIndex(),
                                       m_ui->answerEdit->text() };
    const CPasswordChange::Decision decision = m_change.Check(entries);
    if (!decision.message.isEmpty())
        ShowMessage(this, decision.message, decision.close ? MessageIcon::Warning : MessageIcon::Error);
    if (decision.close)
        QDialog::accept();
}

CSetPasswordNoOldDlg::CSetPasswordNoOldDlg(const CUserItem* user, const CPwdPolicy& policy, QWidget* parent)
    : CSetPasswordDlg(user, policy, false, parent)
{
}
