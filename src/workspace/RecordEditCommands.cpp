// The main view's commands that open the record editor: New Item, Edit Item
// (also a double click or Return on a record) and Duplicate Item. Each checks
// the right in the record's group and, for a record of the safe, that another
// client has not deleted it meanwhile, runs the editor and refreshes the view.

#include "app/TessarinDesktopApp.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "workspace/ColumnLayout.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/WorkspaceBar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

namespace {

bool IsRealGroup(const CUID& group)
{
    return !group.IsNull() && group != ALL_ITEMS_UID;
}

// Return or Enter in a record list runs the edit command.
class CReturnEdits : public QObject
{
public:
    CReturnEdits(QObject* parent, std::function<void()> edit)
        : QObject(parent)
        , m_edit(std::move(edit))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & ~Qt::KeypadModifier)) {
                m_edit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_edit;
};

} // namespace

void CTessarinDesktopView::InstallRecordEditKeys()
{
    // Return on a record edits it, as a double click does.
    for (QAbstractItemView* records :
         { static_cast<QAbstractItemView*>(m_listView), static_cast<QAbstractItemView*>(m_treeView),
           static_cast<QAbstractItemView*>(m_panelRecords) })
        records->installEventFilter(new CReturnEdits(records, [this] { RunCommand(Command::EditItem); }));
}

void CTessarinDesktopView::RequestEdit(CRecord* record)
{
    if (record && record == GetSelectedRecord())
        RunCommand(Command::EditItem);
}

bool CTessarinDesktopView::StillStored(CRecord& record)
{
    if (m_app.GetDatabase().GetItemWriter().ItemExists(ItemKind::Record, &record))
        return true;
    ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
    return false;
}

CRecord* CTessarinDesktopView::SelectedRecordToChange()
{
    CRecord* record = GetSelectedRecord();
    if (!record)
        return nullptr;
    if (!MayDo(Permission::Edit, *record)) {
        ShowMessage(this, RefusalMessage(Refusal::EditRecord));
        return nullptr;
    }
    return StillStored(*record) ? record : nullptr;
}

void CTessarinDesktopView::NewItem()
{
    const CUserItem* user = User();
    if (IsRealGroup(m_currentGroup)
        && !(user
             && user->CanDo(Permission::KindRecord, Permission::Add,
                            m_app.GetDatabase().GetGroups().FindGroup(m_currentGroup)))) {
        ShowMessage(this, RefusalMessage(Refusal::AddRecord));
        return;
    }
    CDetailViewDlg editor(*this, m_app.GetDatabase(), user, this);
    const CUID type = m_currentType == ALL_ITEMS_UID ? NULL_UID : m_currentType;
    editor.OpenNew(type, IsRealGroup(m_currentGroup) ? m_currentGroup : NULL_UID);
    if (editor.exec() == QDialog::Rejected)
        return;
    CRecord* added = editor.GetRecord();
    // Cleared so that the new record is not hidden by the search.
    if (!m_bar->SearchBox()->text().isEmpty())
        SetSearchText({});
    RebuildPresentation(added);
    CRecord* selected = GetSelectedRecord();
    ShowRecordDetails(selected);
    UpdateAttachmentButton(selected);
    UpdateCommandStates();
    UpdateEmptyListHints();
    if (editor.PrintRequested())
        PrintRecordSheet(added);
}

void CTessarinDesktopView::EditItem()
{
    CRecord* record = SelectedRecordToChange();
    if (!record)
        return;
    CDetailViewDlg editor(*this, m_app.GetDatabase(), User(), this);
    editor.OpenEdit(record);
    const int result = editor.exec();
    if (result == CDetailViewDlg::kDeletedResult) { // the editor asked already
        DeleteItems(true);
        return;
    }
    if (result != QDialog::Accepted)
        return;
    // The list redrew the row when the editor told it of the change.
    if (m_presentation != List)
        RebuildPresentation(record);
    UpdateAttachmentButton(record);
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
    if (editor.PrintRequested())
        PrintRecordSheet(record);
}

void CTessarinDesktopView::DuplicateItem()
{
    CRecord* source = GetSelectedRecord();
    if (!source)
        return;
    if (!MayDo(Permission::Add, *source)) {
        ShowMessage(this, RefusalMessage(Refusal::DuplicateRecord));
        return;
    }
    if (!StillStored(*source))
        return;
    CDetailViewDlg editor(*this, m_app.GetDatabase(), User(), this);
    editor.OpenDuplicate(*source);
    if (editor.exec() == QDialog::Rejected)
        return;
    CRecord* copy = editor.GetRecord();
    if (m_presentation == List)
        m_sortKey = CSortKey::Make(RecordColumn::FirstField, true);
    FillGroupSelector();
    RebuildPresentation(copy ? copy : source);
    CRecord* selected = GetSelectedRecord();
    ShowRecordDetails(selected);
    UpdateAttachmentButton(selected);
    UpdateCommandStates();
    if (editor.PrintRequested())
        PrintRecordSheet(copy);
}
