#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class CGroupPermissionDlg;
}
class CCategoryItem;

// The "Set Permissions" page of the group dialog: what the members may do with
// the group's records. Whether the group's word overrides its members' own is
// shown but cannot be changed here.
class CGroupPermissionDlg : public QWidget
{
    Q_OBJECT

public:
    explicit CGroupPermissionDlg(CCategoryItem& group, QWidget* parent = nullptr);
    ~CGroupPermissionDlg() override;

    // Writes the three ticks into bits 0 to 2 of the group's record permission.
    void CommitPermissions();

    // For tests: the tick of a record right (Permission::Add, Edit or Delete).
    bool IsGranted(int bit) const;
    void SetGranted(int bit, bool granted);

private:
    std::unique_ptr<Ui::CGroupPermissionDlg> m_ui;
    CCategoryItem& m_group;
};
