#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class CAddUserDlg;
}
class CCategoryItem;
class CUserItem;
class CUserList;
class QStandardItemModel;
class QTableView;
struct MembershipChange;

// The "Add User" page of the group dialog: one row per account the signed-in
// user can add to or take out of the group, ticked for the members.
class CAddUserDlg : public QWidget
{
    Q_OBJECT

public:
    CAddUserDlg(CCategoryItem& group, const CUserList& users, const CUserItem* currentUser,
                QWidget* parent = nullptr);
    ~CAddUserDlg() override;

    // Replaces the group's members with the ticked users, the signed-in user and
    // the members this page does not show. previouslyNested are the groups that
    // were nested before and no longer are: a ticked user who belongs to one of
    // them came with it and goes with it. The users themselves are not touched;
    // what their group lists should become is appended to changes.
    void CommitMembers(const std::vector<const CCategoryItem*>& previouslyNested,
                       std::vector<MembershipChange>& changes);

    // For tests: the user names listed, in row order; a row's tick by user name
    // (nullopt / false when no row shows that name).
    QStringList ShownUsers() const;
    std::optional<bool> IsTicked(const QString& userName) const;
    bool SetTicked(const QString& userName, bool ticked);
    QTableView* List() const;

private:
    int RowOf(const QString& userName) const;
    bool IsListed(const CUserItem& user) const;
    CUserItem* FindUser(const std::string& userId) const;

    std::unique_ptr<Ui::CAddUserDlg> m_ui;
    std::unique_ptr<QStandardItemModel> m_model;
    CCategoryItem& m_group;
    const CUserList& m_users;
    const CUserItem* m_currentUser;
    std::vector<CUserItem*> m_rows; // the user of each row
};
