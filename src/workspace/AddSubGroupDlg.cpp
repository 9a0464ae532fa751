/*
 * Shows one checkable row per group that may be nested under the edited group, and on commit
 * rewrites that group's subgroup list from the ticks. The constructor fills m_rows in the same
 * order as the model rows, so one row index addresses both. m_previouslyNested starts as the rows
 * ticked at opening. CommitSubgroups removes from it each group that is still ticked, which leaves
 * only the groups whose nesting ends. The test helpers find rows by their shown name.
 */
#include "workspace/AddSubGroupDlg.h"

#include "model/Cp1252.h"
#include "model/IdTextList.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "resources/Strings.h"
#include "ui_AddSubGroupDlg.h"
#include "workspace/GroupPageTable.h"

#include <QStandardItemModel>
#include <algorithm>

namespace {

enum Column
{
    NameColumn,
    JoinColumn,
};

} // namespace

CAddSubGroupDlg::CAddSubGroupDlg(CCategoryItem& group, const CCategoryList& groups,
                                 const CUserItem* currentUser, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CAddSubGroupDlg>())
    , m_model(std::make_unique<QStandardItemModel>())
    , m_group(group)
    , m_groups(groups)
{
    m_ui->setupUi(this);
    GroupPageTable::Prepare(
        *m_ui->subgroupList, *m_model,
        { LoadString(StringId::SubgroupNameColumn), LoadString(StringId::JoinAsSubgroupColumn) },
        { 350, 99 });
    for (const CCategoryItem* candidate : groups.Groups()) {
        // Deleted groups and the edited group itself are left out, so the page never offers to
        // nest a group under itself.
        if (candidate->IsRemoved() || candidate->GetUID() == group.GetUID())
            continue;
        // Without a signed-in user no group counts as personal, so every other live group gets a
        // row.
        if (currentUser && candidate->IsPersonalGroupOf(currentUser->GetUserName()))
            continue;
        // Subgroups are kept as identifier text, so the candidate's UID is converted before the
        // lookup.
        const bool nested = group.ContainsSubgroup(UidToText(candidate->GetUID()));
        m_model->appendRow({ GroupPageTable::TextCell(FromCp1252(candidate->GetName())),
                             GroupPageTable::CheckCell(nested) });
        m_rows.push_back(candidate);
        if (nested)
            m_previouslyNested.push_back(candidate);
    }
}

CAddSubGroupDlg::~CAddSubGroupDlg() = default;

void CAddSubGroupDlg::CommitSubgroups()
{
    std::vector<std::string> subgroups;
    // The row index serves both m_rows and the model, because the constructor filled them
    // together.
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (!GroupPageTable::IsChecked(*m_model, row, JoinColumn))
            continue;
        const CCategoryItem* ticked = m_rows[std::size_t(row)];
        // Removing each still-ticked group leaves only the groups that were ticked at opening and
        // are unticked now. For example, opening with A and B ticked and committing with only A
        // ticked leaves B.
        const auto was
            = std::find_if(m_previouslyNested.begin(), m_previouslyNested.end(),
                           [&](const CCategoryItem* g) { return g->GetUID() == ticked->GetUID(); });
        if (was != m_previouslyNested.end())
            m_previouslyNested.erase(was);
        IdTextList::AddUnique(subgroups, UidToText(ticked->GetUID()));
    }

    // A nested group the page does not show (one this user cannot see, or the
    // user's own personal group) could not be unticked, so it stays nested. A
    // group deleted meanwhile, or the group itself, is no nesting worth keeping.
    for (const std::string& id : m_group.GetSubgroups()) {
        // An unlisted identifier is kept unless its text gives a null UID or it names the edited
        // group itself.
        const CUID uid = UidFromText(id);
        const bool listed = std::any_of(m_rows.begin(), m_rows.end(),
                                        [&](const CCategoryItem* g) { return g->GetUID() == uid; });
        if (listed || uid.IsNull() || uid == m_group.GetUID())
            continue;
        // A group absent from m_groups is kept; only a group that is known and removed is dropped.
        const CCategoryItem* known = m_groups.FindGroup(uid);
        if (known && known->IsRemoved())
            continue;
        IdTextList::AddUnique(subgroups, id);
    }

    // The list is rebuilt only after both passes have read it, because clearing it earlier would
    // empty the GetSubgroups list that the second loop walks.
    m_group.ClearSubgroups();
    for (const std::string& id : subgroups)
        m_group.AddSubgroup(id);
}

QStringList CAddSubGroupDlg::ShownGroups() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names << m_model->item(row, NameColumn)->text();
    return names;
}

int CAddSubGroupDlg::RowOf(const QString& groupName) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, NameColumn)->text() == groupName)
            return row;
    }
    return -1;
}

std::optional<bool> CAddSubGroupDlg::IsTicked(const QString& groupName) const
{
    const int row = RowOf(groupName);
    if (row < 0)
        return std::nullopt;
    return GroupPageTable::IsChecked(*m_model, row, JoinColumn);
}

bool CAddSubGroupDlg::SetTicked(const QString& groupName, bool ticked)
{
    const int row = RowOf(groupName);
    if (row < 0)
        return false;
    GroupPageTable::SetChecked(*m_model, row, JoinColumn, ticked);
    return true;
}

QTableView* CAddSubGroupDlg::List() const
{
    return m_ui->subgroupList;
}
