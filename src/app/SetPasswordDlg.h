#pragma once

#include "app/PasswordChange.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CSetPasswordDlg;
}
class CUserItem;

// The "Set Password" dialog of an account that has a password: old, new and
// confirmed password, the strength of the new one, and the optional hint with
// its question and answer. OK means the new password is valid and the hint has
// been stored; the caller then writes the password.
class CSetPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    CSetPasswordDlg(const CUserItem* user, const CPwdPolicy& policy, QWidget* parent = nullptr);
    ~CSetPasswordDlg() override;

    const std::string& NewPassword() const { return m_change.NewPassword(); }

    void accept() override;

protected:
    CSetPasswordDlg(const CUserItem* user, const CPwdPolicy& policy, bool withOldPassword, QWidget* parent);

private:
    void UpdateStrength();
    void AlignLabelColumns();

    std::unique_ptr<Ui::CSetPasswordDlg> m_ui;
    CPasswordChange m_change;
};

// The same dialog for an account without a password: no old password to type.
class CSetPasswordNoOldDlg : public CSetPasswordDlg
{
    Q_OBJECT

public:
    CSetPasswordNoOldDlg(const CUserItem* user, const CPwdPolicy& policy, QWidget* parent = nullptr);
};
