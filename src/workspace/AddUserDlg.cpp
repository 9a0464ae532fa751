/*
 * Lists the accounts that the signed-in user may add to or take out of the edited group, each with
 * a membership tick. On commit it rebuilds the group's member list and records for each user
 * whether they join or leave. m_rows matches the model rows in order. CommitMembers expects the
 * groups whose nesting ended, which is what CAddSubGroupDlg::PreviouslyNested holds once
 * CommitSubgroups has run. Users who belong to those groups leave together with them.
 */
#include "workspace/AddUserDlg.h"

#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/IdTextList.h"
#include "model/User.h"
#include "resources/Strings.h"
#include "ui_AddUserDlg.h"
#include "workspace/DefineCategoryDlg.h"
#include "workspace/GroupPageTable.h"

#include <QStandardItemModel>
#include <algorithm>

namespace {

enum Column
{
    NameColumn,
    DescriptionColumn,
    PermissionColumn,
};

// Identifiers are compared without regard to case under Cp1252, so two spellings that differ only
// in case name one account.
bool SameId(const std::string& a, const std::string& b)
{
    return Cp1252::EqualsNoCase(a, b);
}

// True when any of the given groups lists the user; null entries are skipped.
bool CameWithNestedGroup(const std::string& userId, const std::vector<const CCategoryItem*>& nested)
{
    return std::any_of(nested.begin(), nested.end(),
                       [&](const CCategoryItem* group) { return group && group->ContainsMember(userId); });
}

} // namespace

CAddUserDlg::CAddUserDlg(CCategoryItem& group, const CUserList& users, const CUserItem* currentUser,
                         QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CAddUserDlg>())
    , m_model(std::make_unique<QStandardItemModel>())
    , m_group(group)
    , m_users(users)
    , m_currentUser(currentUser)
{
    m_ui->setupUi(this);
    GroupPageTable::Prepare(*m_ui->memberList, *m_model,
                            { LoadString(StringId::MemberNameColumn),
                              LoadString(StringId::MemberDescriptionColumn),
                              LoadString(StringId::MemberPermissionColumn) },
                            { 160, 191, 98 });
    // Each row starts ticked when the group already lists that user's identifier.
    for (const auto& entry : users.GetUsers()) {
        CUserItem* user = entry.get();
        if (!IsListed(*user))
            continue;
        m_model->appendRow({ GroupPageTable::TextCell(FromCp1252(user->GetUserName())),
                             GroupPageTable::TextCell(FromCp1252(user->GetDescription())),
                             GroupPageTable::CheckCell(group.ContainsMember(user->GetUserId())) });
        m_rows.push_back(user);
    }
}

CAddUserDlg::~CAddUserDlg() = default;

// Built-in accounts are the safe's own and the signed-in user always belongs, so
// neither is offered. An entry without identifier stands for an account this
// client could not read: ticking it would store a member that is nobody.
bool CAddUserDlg::IsListed(const CUserItem& user) const
{
    if (user.IsBuiltIn() || user.GetUserId().empty())
        return false;
    // The signed-in user is matched by address or by identifier, since it may be a separate object
    // from the list's entry.
    if (m_currentUser && (&user == m_currentUser || SameId(user.GetUserId(), m_currentUser->GetUserId())))
        return false;
    return true;
}

CUserItem* CAddUserDlg::FindUser(const std::string& userId) const
{
    // A linear search by case-insensitive identifier; it returns null when no entry matches.
    for (const auto& entry : m_users.GetUsers()) {
        if (SameId(entry->GetUserId(), userId))
            return entry.get();
    }
    return nullptr;
}

void CAddUserDlg::CommitMembers(const std::vector<const CCategoryItem*>& previouslyNested,
                                std::vector<MembershipChange>& changes)
{
    std::vector<std::string> members;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        CUserItem* user = m_rows[std::size_t(row)];
        const bool ticked = GroupPageTable::IsChecked(*m_model, row, PermissionColumn);
        // A ticked user who belongs to a group whose nesting ended leaves with it. For example, U
        // is ticked, G lists U and G was unticked on the subgroup page, so U is recorded as
        // leaving.
        if (ticked && !CameWithNestedGroup(user->GetUserId(), previouslyNested)) {
            IdTextList::AddUnique(members, user->GetUserId());
            changes.push_back({ user, true });
        } else {
            // Each listed row yields exactly one change record, joining or leaving.
            changes.push_back({ user, false });
        }
    }

    // Members the page does not show could not be unticked, so they stay, unless
    // they came with a group that is no longer nested, as a ticked row would go.
    const std::string currentId = m_currentUser ? m_currentUser->GetUserId() : std::string();
    for (const std::string& memberId : m_group.GetMembers()) {
        // The signed-in user is skipped here and added once at the end.
        if (SameId(memberId, currentId))
            continue;
        CUserItem* user = FindUser(memberId);
        // Listed users were already settled by their rows, so only members the page does not show
        // go on to the steps below.
        if (user && IsListed(*user))
            continue;
        // A member with no entry in the user list gets no change record, but is still dropped when
        // tied to an ended nesting.
        if (CameWithNestedGroup(memberId, previouslyNested)) {
            if (user)
                changes.push_back({ user, false });
        } else if (IdTextList::AddUnique(members, memberId) && user) {
            changes.push_back({ user, true });
        }
    }

    // The signed-in user always stays a member and is recorded as joining, even when an ended
    // nesting had brought them in.
    if (m_currentUser) {
        IdTextList::AddUnique(members, currentId);
        // The list's own entry is preferred, so the change points at the object the list holds.
        CUserItem* current = FindUser(currentId);
        // The application's signed-in user is a user like the others; the pointer
        // is const only so that the pages cannot change it behind the caller's back.
        changes.push_back({ current ? current : const_cast<CUserItem*>(m_currentUser), true });
    }

    // The member list is cleared only after the loop above has read GetMembers.
    m_group.ClearMembers();
    for (const std::string& id : members)
        m_group.AddMember(id);
}

QStringList CAddUserDlg::ShownUsers() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names << m_model->item(row, NameColumn)->text();
    return names;
}

int CAddUserDlg::RowOf(const QString& userName) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, NameColumn)->text() == userName)
            return row;
    }
    return -1;
}

std::optional<bool> CAddUserDlg::IsTicked(const QString& userName) const
{
    const int row = RowOf(userName);
    if (row < 0)
        return std::nullopt;
    return GroupPageTable::IsChecked(*m_model, row, PermissionColumn);
}

bool CAddUserDlg::SetTicked(const QString& userName, bool ticked)
{
    const int row = RowOf(userName);
    if (row < 0)
        return false;
    GroupPageTable::SetChecked(*m_model, row, PermissionColumn, ticked);
    return true;
}

QTableView* CAddUserDlg::List() const
{
    return m_ui->memberList;
}
