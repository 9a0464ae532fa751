#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class CDefineCategoryDlg;
}
class CAddSubGroupDlg;
class CAddUserDlg;
class CCategoryItem;
class CDatabaseObj;
class CGroupPermissionDlg;
class CUserItem;
class CUserList;

// A change to one user's list of groups that the group dialog asks for. The
// caller applies these only after the group was written, so a failed write
// leaves every user as it was.
struct MembershipChange
{
    CUserItem* user = nullptr;
    bool join = false; // false: leaves the group
};

// "Define Group": the name of a group and three pages, "Add User" (members),
// "Merge Groups" (nested groups) and "Set Permissions" (the group's record
// rights). The dialog works on the group it is given, which the caller passes
// as a working copy; OK checks the name, then writes the pages into that copy
// in the order nested groups, members, record rights. Constructing the dialog
// gives a group without identifier a fresh one.
class CDefineCategoryDlg : public QDialog
{
    Q_OBJECT

public:
    CDefineCategoryDlg(CCategoryItem& group, CDatabaseObj& database, CUserList& users,
                       const CUserItem* currentUser, QWidget* parent = nullptr);
    ~CDefineCategoryDlg() override;

    // Set before exec(): a new group (also a duplicate) rather than a stored one.
    void SetAddMode(bool on) { m_addMode = on; }
    bool IsAddMode() const { return m_addMode; }
    // The name shown when the dialog opens.
    void SetName(const QString& name);
    // The name as typed, in the safe's code page (valid after OK).
    const std::string& GetName() const { return m_name; }
    // Valid after OK: the users whose group lists change with this group.
    const std::vector<MembershipChange>& GetMembershipChanges() const { return m_changes; }

    // The pages, for tests.
    CAddUserDlg* MembersPage() const { return m_members; }
    CAddSubGroupDlg* SubgroupsPage() const { return m_subgroups; }
    CGroupPermissionDlg* PermissionsPage() const { return m_permissions; }

    void accept() override;

private:
    bool CheckName(const QString& typed);
    void Refuse(const QString& message);

    std::unique_ptr<Ui::CDefineCategoryDlg> m_ui;
    CCategoryItem& m_group;
    CDatabaseObj& m_database;
    CUserList& m_users;
    const CUserItem* m_currentUser;
    CAddUserDlg* m_members = nullptr;
    CAddSubGroupDlg* m_subgroups = nullptr;
    CGroupPermissionDlg* m_permissions = nullptr;
    bool m_addMode = false;
    std::string m_name;
    std::vector<MembershipChange> m_changes;
};
