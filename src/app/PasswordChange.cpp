/*
 * Decides whether the entries of a set-password dialog may close it, and carries out the Reset
 * Password command. Check tests the entries in a fixed order: confirmation, text conversion, old
 * password, policy, then hint. It stores or clears the hint as a side effect, and the dialog keeps
 * the resulting password. ResetPassword saves the old hint first, runs the dialog, then writes the
 * password to the safe's account table and the server, undoing earlier steps when a later one
 * fails.
 */
#include "app/PasswordChange.h"

#include "app/ConnectionAttempt.h"
#include "app/HintStore.h"
#include "app/SetPasswordDlg.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"

#include <variant>

CPasswordChange::CPasswordChange(const CUserItem* user, bool withOldPassword, CPwdPolicy policy)
    : m_user(user)
    , m_withOldPassword(withOldPassword)
    , m_policy(policy)
{
}

CPasswordChange::Decision CPasswordChange::Check(const NewPasswordEntries& entries)
{
    // Compared as typed, before any conversion, so a mismatch is reported even when the text could
    // not be stored.
    if (entries.newPassword != entries.confirmPassword)
        return { false, LoadString(StringId::PasswordsDiffer) };
    std::string texts[4];
    const QString* sources[4]
        = { &entries.oldPassword, &entries.newPassword, &entries.hint, &entries.answer };
    // The first field that cannot be converted ends the check with its refusal. The confirmation
    // is not converted, as it already equals the new password.
    for (int i = 0; i < 4; ++i) {
        auto converted = ToSafeText(*sources[i]);
        if (auto* refusal = std::get_if<QString>(&converted))
            return { false, *refusal };
        texts[i] = std::get<std::string>(std::move(converted));
    }
    const auto& [oldPassword, newPassword, hint, answer] = texts;
    // With no user object, the old password always counts as wrong.
    if (m_withOldPassword && (!m_user || oldPassword != m_user->GetPassword()))
        return { false, LoadString(StringId::OldPasswordWrong) };
    if (!CheckPasswordPolicy(m_policy, newPassword))
        return { false, QString::fromStdString(DescribePasswordPolicy(m_policy)) };

    // Kept before the hint steps. A refused question and answer clears it again; a failed hint
    // store does not.
    m_newPassword = newPassword;
    const CHintStore hints(m_user);
    if (hint.empty()) {
        hints.ClearHint();
        return { true, {} };
    }
    // Question and answer go together. For example, question 3 with no answer, or the placeholder
    // 0 with an answer, is refused and the dialog stays open.
    if ((entries.question >= 1 && answer.empty()) || (entries.question == 0 && !answer.empty())) {
        m_newPassword.clear();
        return { false, LoadString(StringId::HintQuestionAndAnswer) };
    }
    // A hint that cannot be stored still lets the dialog close, with a message.
    if (!hints.SetHint(entries.question, answer, hint))
        return { true, LoadString(StringId::HintNotStored) };
    return { true, {} };
}

bool ResetPassword(CUserItem* user, QWidget* parent)
{
    if (!user)
        return false;
    if (!user->CanChangePassword()) {
        ShowMessage(parent, RefusalMessage(Refusal::ChangePassword), MessageIcon::Warning);
        return false;
    }
    const CPwdPolicy policy = CAppPrefMgr::GetInstance()->GetPasswordPolicy();
    std::unique_ptr<CSetPasswordDlg> dialog;
    // An account without a password gets the dialog with no old-password field.
    if (user->GetPassword().empty())
        dialog = std::make_unique<CSetPasswordNoOldDlg>(user, policy, parent);
    else
        dialog = std::make_unique<CSetPasswordDlg>(user, policy, parent);
    // The dialog stores the new hint when it closes; a hint belongs to the
    // password it was set with, so a password that is not changed keeps its own.
    const CHintStore hints(user);
    const CHintStore::Saved oldHint = hints.Save();
    if (dialog->exec() != QDialog::Accepted)
        return false;

    // Read before anything is written, so it can be put back if the server refuses.
    const std::string oldPassword = user->GetPassword();
    const std::string& newPassword = dialog->NewPassword();
    // Both places must keep the same password: when the server refuses the new
    // one, the safe's copy goes back to the old one and the user is told.
    if (!StorePassword(user->GetUserId(), newPassword)) {
        hints.Restore(oldHint);
        ShowMessage(parent, LoadString(StringId::PasswordNotChanged), MessageIcon::Error);
        return false;
    }
    if (!SetServerPassword(user->GetUserName(), newPassword)) {
        StorePassword(user->GetUserId(), oldPassword);
        hints.Restore(oldHint);
        ShowMessage(parent, LoadString(StringId::PasswordNotChanged), MessageIcon::Error);
        return false;
    }
    // The in-memory account changes last, and only when both stores took the new password.
    user->SetPassword(newPassword);
    return true;
}
