#pragma once

#include "app/LoginAttempts.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CGetPasswordDlg;
}
class CUserItem;
class CUserList;

// The unlock dialog of a locked session: the signed-in account (the only one
// it offers), its password, a Hint button, OK and Quit. It counts wrong
// passwords per account, warns at the fifth and locks out at the tenth, after
// which only Quit closes it. OK means the password was right.
class CGetPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    CGetPasswordDlg(const CUserList& users, const CUserItem* signedIn, QWidget* parent = nullptr);
    ~CGetPasswordDlg() override;

    // The account chosen in the list when OK was pressed.
    const CUserItem* SelectedUser() const;
    bool IsLockedOut() const { return m_lockedOut; }

    void accept() override;

private:
    void ShowStoredCount();
    void OnHint();
    void ShowCount(int count);

    std::unique_ptr<Ui::CGetPasswordDlg> m_ui;
    CLoginAttempts m_attempts;
    bool m_lockedOut = false;
};
