#pragma once

#include "storage/UserStore.h"

#include <QString>
#include <string>

class CUserItem;
class CUserList;
class QWidget;

// What the user typed into a set-password dialog.
struct NewPasswordEntries
{
    QString oldPassword;
    QString newPassword;
    QString confirmPassword;
    QString hint;
    int question = 0; // 0 the placeholder, 1 to 6 a hint question
    QString answer;
};

// The decisions of the set-password dialogs: the new password against the
// confirmation, the old password and the policy, then the hint, which is stored
// (or cleared) before the dialog closes.
class CPasswordChange
{
public:
    struct Decision
    {
        bool close = false; // true: the new password is valid
        QString message; // shown before closing or staying open; may be empty
    };

    // withOldPassword: the account has a password, which must be typed again.
    CPasswordChange(const CUserItem* user, bool withOldPassword, CPwdPolicy policy);

    Decision Check(const NewPasswordEntries& entries);

    // The valid new password (Windows-1252) after a closing decision.
    const std::string& NewPassword() const { return m_newPassword; }

private:
    const CUserItem* m_user;
    bool m_withOldPassword;
    CPwdPolicy m_policy;
    std::string m_newPassword;
};

// The "Reset Password..." command for the signed-in account: the right to
// change, the dialog (with or without the old password), then the new password
// in the safe's account table, on the server, and in the account object.
// Returns true when the password was changed.
bool ResetPassword(CUserItem* user, QWidget* parent);
