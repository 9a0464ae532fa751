#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class CAddSubGroupDlg;
}
class CCategoryItem;
class CCategoryList;
class CUserItem;
class QStandardItemModel;
class QTableView;

// The "Merge Groups" page of the group dialog: one row per group that can be
// nested under the edited one, ticked for those nested now.
class CAddSubGroupDlg : public QWidget
{
    Q_OBJECT

public:
    CAddSubGroupDlg(CCategoryItem& group, const CCategoryList& groups, const CUserItem* currentUser,
                    QWidget* parent = nullptr);
    ~CAddSubGroupDlg() override;

    // Replaces the group's subgroups with the ticked groups and those this page
    // does not show. Afterwards PreviouslyNested holds exactly the groups that
    // were ticked when the page opened and are no longer.
    void CommitSubgroups();
    // Before CommitSubgroups: every group ticked when the page opened.
    const std::vector<const CCategoryItem*>& PreviouslyNested() const { return m_previouslyNested; }

    // For tests: the group names listed, in row order; a row's tick by group
    // name (nullopt / false when no row shows that name).
    QStringList ShownGroups() const;
    std::optional<bool> IsTicked(const QString& groupName) const;
    bool SetTicked(const QString& groupName, bool ticked);
    QTableView* List() const;

private:
    int RowOf(const QString& groupName) const;

    std::unique_ptr<Ui::CAddSubGroupDlg> m_ui;
    std::unique_ptr<QStandardItemModel> m_model;
    CCategoryItem& m_group;
    const CCategoryList& m_groups;
    std::vector<const CCategoryItem*> m_rows; // the group of each row
    std::vector<const CCategoryItem*> m_previouslyNested;
};
