/*
 * Builds the unlock dialog around a CLoginAttempts tied to the signed-in account. The combo box
 * holds that one account, as an untyped pointer, or nothing at all. accept converts the typed
 * password to Windows-1252 and lets Submit decide, and the attempts label follows the stored
 * failure count. OnHint chooses between a plain message and CHintDlg by the account's hint state.
 */
#include "app/GetPasswordDlg.h"

#include "app/ConnectionAttempt.h"
#include "app/HintDlg.h"
#include "app/HintStore.h"
#include "model/Cp1252.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_GetPasswordDlg.h"

#include <QPushButton>

CGetPasswordDlg::CGetPasswordDlg(const CUserList& users, const CUserItem* signedIn, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CGetPasswordDlg>())
    , m_attempts(signedIn)
{
    m_ui->setupUi(this);
    setWindowIcon(ApplicationIcon());
    m_ui->iconLabel->setPixmap(ApplicationIcon().pixmap(40, 40));
    // The number of users only chooses the prompt wording; the list still offers at most the
    // signed-in account.
    const bool severalUsers = users.GetCount() > 1;
    m_ui->promptLabel->setText(
        LoadString(severalUsers ? StringId::EnterPasswordSeveralUsers : StringId::EnterPasswordOneUser));
    m_ui->attemptsLabel->setFont(QFont(QStringLiteral("Comic Sans MS"), 10));

    // Only the signed-in account can unlock its session: the session goes on
    // as that account, so another account's password must not open it.
    if (signedIn)
        m_ui->userCombo->addItem(FromCp1252(signedIn->GetUserName()),
                                 QVariant::fromValue(static_cast<const void*>(signedIn)));
    // The combo box is disabled so the selection cannot move away from the signed-in account.
    m_ui->userCombo->setEnabled(false);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CGetPasswordDlg::accept);
    connect(m_ui->quitButton, &QPushButton::clicked, this, &CGetPasswordDlg::reject);
    connect(m_ui->hintButton, &QPushButton::clicked, this, &CGetPasswordDlg::OnHint);

    // The count stored by earlier dialogs is shown at once, so a session that already reached five
    // failures keeps its warning visible.
    ShowStoredCount();
    m_ui->passwordEdit->setFocus();
    setMinimumWidth(400);
    adjustSize();
}

CGetPasswordDlg::~CGetPasswordDlg() = default;

const CUserItem* CGetPasswordDlg::SelectedUser() const
{
    // With no signed-in account the combo box is empty, currentData is an invalid QVariant, and
    // the result is null.
    return static_cast<const CUserItem*>(m_ui->userCombo->currentData().value<const void*>());
}

void CGetPasswordDlg::ShowStoredCount()
{
    const int count = m_attempts.CountFor(SelectedUser());
    ShowCount(count);
    m_ui->attemptsLabel->setVisible(CLoginAttempts::ShowsAttemptsLeft(count));
}

void CGetPasswordDlg::ShowCount(int count)
{
    m_ui->attemptsLabel->setText(CLoginAttempts::AttemptsLeftText(count));
}

void CGetPasswordDlg::accept()
{
    // After lock-out, OK stays inert even when reached through the keyboard; only Quit can close
    // the dialog.
    if (m_lockedOut)
        return;
    // A character the safe cannot hold is in no stored password: it is simply
    // wrong. It stands in as a text longer than any account can hold, so it can
    // equal none.
    const std::string typed
        = ToCp1252(m_ui->passwordEdit->text()).value_or(std::string(CUserItem::kPasswordSize, '\x7f'));
    const CUserItem* user = SelectedUser();
    // With a null account, Submit returns its default Result: Rejected with count 0.
    const CLoginAttempts::Result result = m_attempts.Submit(user, typed, this);
    switch (result.outcome) {
    case CLoginAttempts::Outcome::Accepted:
        QDialog::accept();
        return;
    case CLoginAttempts::Outcome::Rejected: {
        ShowCount(result.count);
        // Counts 1 to 4 leave the label hidden. It appears at exactly the fifth failure and stays
        // visible for 6 to 9.
        if (result.count == CLoginAttempts::kWarningCount)
            m_ui->attemptsLabel->show();
        m_ui->passwordEdit->selectAll();
        m_ui->passwordEdit->setFocus();
        return;
    }
    case CLoginAttempts::Outcome::LockedOut:
        m_lockedOut = true;
        m_ui->okButton->setEnabled(false);
        m_ui->attemptsLabel->setText(LoadString(StringId::AttemptLimitReached));
        m_ui->attemptsLabel->show();
        return;
    }
}

void CGetPasswordDlg::OnHint()
{
    const CHintStore hints(SelectedUser());
    switch (hints.GetHintState()) {
    case CHintStore::NoHint:
        ShowMessage(this, LoadString(StringId::NoHintSet), MessageIcon::Information,
                    LoadString(StringId::NoHintSetCaption));
        return;
    case CHintStore::HintWithoutQuestion:
        // A hint without a question is decrypted with the fixed blank key, and the answer check is
        // skipped.
        ShowMessage(this, FromCp1252(hints.GetHint(CHintStore::kBlankQueryKey, false)),
                    MessageIcon::Information);
        return;
    case CHintStore::HintWithQuestion: {
        // CHintDlg keeps hints by reference; both live only for this exec call.
        CHintDlg dialog(hints, this);
        dialog.exec();
        return;
    }
    }
}
