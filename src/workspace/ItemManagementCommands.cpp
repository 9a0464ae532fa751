// Type and group management as the main view starts it: the management
// dialog over the view or the record editor, the New Type tool button, and
// bringing the view up to date afterwards.

#include "resources/Strings.h"
#include "workspace/EditItemsDlg.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/WorkspaceBar.h"

void CTessarinDesktopView::ManageItems(ItemKind kind, QWidget* over)
{
    // The selector's "Edit ..." entry was chosen: the current entry is shown
    // again while the dialog is up and after it.
    m_bar->SelectGroup(m_currentGroup);
    m_bar->SelectType(m_currentType);
    {
        CEditItemsDlg dialog(kind, m_app, *this, over ? over : this);
        dialog.exec();
    }
    CRecord* selected = GetSelectedRecord();
    FillSelectors();
    // The current type's labels are the list's column titles.
    if (CurrentTypeItem())
        ApplyColumnLayout(false);
    RebuildPresentation(selected && !selected->IsRemoved() ? selected : nullptr);
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::NewType()
{
    if (CEditItemsDlg::AddType(m_app, *this, this, StringId::OperationFailed))
        RebuildPresentation(GetSelectedRecord());
}
