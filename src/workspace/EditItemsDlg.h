#pragma once

#include "model/Record.h"
#include "model/UID.h"
#include "resources/Strings.h"

#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class CEditItemsDlg;
}
class CBaseItem;
class CCategoryItem;
class CRecord;
class CTessarinDesktopApp;
class CTessarinDesktopView;
class CTypeItem;
class QListWidget;
class QListWidgetItem;
class QPushButton;
struct ExportPlan;

// "Edit Types" / "Edit Groups": the types or groups of the safe in name order,
// with New, Edit, Delete and (groups only) Duplicate. Every change is written to
// the safe first; only a successful write changes the lists in memory, tells the
// main view and goes into the event log. Deleting can first back the records
// up into a vID file, or a vID5 folder when any of them has an attachment.
class CEditItemsDlg : public QDialog
{
    Q_OBJECT

public:
    // kind: ItemKind::Type or ItemKind::Group.
    CEditItemsDlg(ItemKind kind, CTessarinDesktopApp& app, CTessarinDesktopView& view,
                  QWidget* parent = nullptr);
    ~CEditItemsDlg() override;

    ItemKind GetKind() const { return m_kind; }

    // The buttons' commands; all but New act on the selected entry.
    void NewItem();
    void EditItem();
    void DeleteItem();
    void DuplicateItem();

    // The New Type tool button: a new type as New does it, without the list.
    // The type added, or null. failure: the message when the safe refused it.
    static CTypeItem* AddType(CTessarinDesktopApp& app, CTessarinDesktopView& view, QWidget* parent,
                              StringId failure = StringId::TypeNotCreated);

    // The parts, for tests.
    QListWidget* List() const;
    QStringList Names() const;
    bool SelectName(const QString& name);
    QPushButton* Button(const char* objectName) const;

private:
    void Fill();
    void UpdateButtons();
    CBaseItem* SelectedItem() const;
    QListWidgetItem* AddEntry(const CBaseItem& item);
    QListWidgetItem* EntryOf(const CUID& uid) const;
    // Removes the entry and adds it again under the item's name, selected.
    void Resort(const CBaseItem& item);
    bool MayDo(int bit) const;

    void NewType();
    void NewGroup();
    void EditType(CTypeItem& type);
    void EditGroup(CCategoryItem& group);
    // Opens "Define Group" on a new group (also a duplicate) and writes it.
    void DefineNewGroup(std::unique_ptr<CCategoryItem> group, const QString& name);
    bool IsOwnPersonalGroup(const CBaseItem& item) const;
    // The backup before a deletion: where and with which password. Empty when
    // the user cancelled one of its questions.
    std::optional<ExportPlan> AskBackup(bool withAttachments, const std::vector<CRecord*>& records);
    void CompleteDeletion(CBaseItem& item, const std::vector<CRecord*>& records);

    std::unique_ptr<Ui::CEditItemsDlg> m_ui;
    ItemKind m_kind;
    CTessarinDesktopApp& m_app;
    CTessarinDesktopView& m_view;
};
