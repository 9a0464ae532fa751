#pragma once

#include "model/UID.h"

#include <QWidget>

class CCategoryList;
class CRecordCounts;
class CTypesList;
class QComboBox;
class QLineEdit;
class QToolButton;

// The bar above the record area: the group and type selectors with their
// record counts, the three presentation buttons, the search box and the
// Options, Lock and user buttons. Every selector entry carries its item's
// identifier; the last entry of each opens the management of groups or types.
class CWorkspaceBar : public QWidget
{
    Q_OBJECT

public:
    explicit CWorkspaceBar(QWidget* parent = nullptr);
    ~CWorkspaceBar() override;

    // Refills the group selector and selects the current group. When that group
    // is gone the first group becomes current; with no group at all, none is
    // selected and the selector reads "No Group". Returns the group now current
    // (ALL_ITEMS_UID for none).
    CUID FillGroupSelector(const CCategoryList& groups, const CRecordCounts& counts, const CUID& current);
    // Refills the type selector: "All Types" with every live record, the types,
    // "Edit Types..."; selects the current type, or "All Types".
    void FillTypeSelector(const CTypesList& types, const CRecordCounts& counts, const CUID& current);
    // Selects the entry of the identifier (ALL_ITEMS_UID: "All Types" or none).
    void SelectGroup(const CUID& uid);
    void SelectType(const CUID& uid);

    QComboBox* GroupSelector() const { return m_groups; }
    QComboBox* TypeSelector() const { return m_types; }
    QLineEdit* SearchBox() const { return m_search; }
    QToolButton* PresentationButton(int presentation) const;
    QToolButton* OptionsButton() const { return m_options; }
    QToolButton* LockButton() const { return m_lock; }
    QToolButton* UsersButton() const { return m_users; }
    // The button of the current presentation is disabled.
    void SetPresentation(int presentation);

    static CUID EntryUid(const QComboBox& selector, int index);

    // "Edit Groups..." and "Edit Types..." can be chosen only while something
    // manages types and groups; until then they are shown greyed.
    void SetManagementAvailable(bool available);

signals:
    void GroupChosen(const CUID& group);
    void TypeChosen(const CUID& type);
    void EditGroupsChosen();
    void EditTypesChosen();
    void PresentationChosen(int presentation);
    void SearchTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnGroupActivated(int index);
    void OnTypeActivated(int index);
    QToolButton* MakeButton(const char* glyph, const QString& tip);

    QComboBox* m_groups = nullptr;
    QComboBox* m_types = nullptr;
    QToolButton* m_presentations[3] = {};
    QToolButton* m_options = nullptr;
    QToolButton* m_lock = nullptr;
    QToolButton* m_users = nullptr;
    QLineEdit* m_search = nullptr;
    int m_groupIndex = -1; // the entry selected before a choice of "Edit Groups..."
    int m_typeIndex = 0;
    bool m_managementAvailable = false;
};
