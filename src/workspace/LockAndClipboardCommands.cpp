// Locking the workspace and the clipboard commands of the main view.

#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/ClipboardKeeper.h"
#include "storage/AppPrefs.h"
#include "workspace/ApplicationLock.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"

#include <QMenuBar>
#include <QStackedLayout>
#include <QTreeView>

// Must run before any lock or clipboard command. It creates the clipboard keeper and the lock,
// wires their signals to the view, and applies the stored timer, auto-lock and screen-lock
// settings.
void CTessarinDesktopView::SetUpLockAndClipboard()
{
    const auto prefs = CAppPrefMgr::GetInstance();
    m_clipboard = new CClipboardKeeper(this);
    connect(m_clipboard, &CClipboardKeeper::StateChanged, this,
            &CTessarinDesktopView::UpdateClearClipboardCommand);
    const ClipboardTimer clearing = prefs->GetClearClipboardTimer();
    m_clipboard->SetClipboardTimer(clearing.enabled, clearing.minutes);

    m_lock = std::make_unique<CApplicationLock>(m_app);
    connect(m_lock.get(), &CApplicationLock::Locked, this, &CTessarinDesktopView::OnLocked);
    connect(m_lock.get(), &CApplicationLock::Unlocked, this, &CTessarinDesktopView::OnUnlocked);
    connect(m_lock.get(), &CApplicationLock::UnlockRefused, this, &CTessarinDesktopView::OnUnlockRefused);
    m_lock->SetAutoLock(prefs->GetAutoLock(), prefs->GetSleepMinutes());
    m_lock->SetLockOnScreenLock(CApplicationLock::StoredLockOnScreenLock());
}

void CTessarinDesktopView::LockApplication()
{
    m_lock->LockApplication(CApplicationLock::Cause::Command);
}

bool CTessarinDesktopView::IsLocked() const
{
    // Also false before SetUpLockAndClipboard has created the lock.
    return m_lock && m_lock->IsLocked();
}

// Selections, the detail pane and pending auto-fills are cleared before the cover is shown, so no
// record stays visible or selected behind it. The menu bar is disabled so its commands cannot run
// while locked.
void CTessarinDesktopView::OnLocked()
{
    ClearSelections();
    for (QTreeView* list : { m_panelTypes, m_panelSmart })
        list->selectionModel()->clearSelection();
    m_detail->Clear();
    AbandonAutoFills();
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(m_lockCover);
    if (CMainFrame* frame = m_app.GetMainFrame())
        frame->menuBar()->setEnabled(false);
    UpdateCommandStates();
}

void CTessarinDesktopView::OnUnlocked()
{
    // Only the cover is swapped back and the menu re-enabled; the cleared selections are not
    // restored.
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(m_workspace);
    if (CMainFrame* frame = m_app.GetMainFrame())
        frame->menuBar()->setEnabled(true);
    UpdateCommandStates();
}

void CTessarinDesktopView::OnUnlockRefused()
{
    // The process ends without any other clean-up, but what was copied is a secret.
    ClearClipboardOnExit();
    m_app.EndProcess(1);
}

void CTessarinDesktopView::ClearClipboardOnExit()
{
    // Clears only when the user's preference asks for it.
    if (CAppPrefMgr::GetInstance()->GetClearClipboardOnExit())
        m_clipboard->ClearClipboard();
}

void CTessarinDesktopView::CopyField(int index)
{
    const CRecord* record = GetSelectedRecord();
    // An out-of-range index or an empty field leaves the clipboard as it was instead of emptying
    // it.
    if (!record || index < 0 || index >= kFieldCount || record->GetFieldText(index).empty())
        return;
    m_clipboard->SetClipboardText(FromCp1252(record->GetFieldText(index)));
}

void CTessarinDesktopView::CopyGroup()
{
    const CRecord* record = GetSelectedRecord();
    // GroupOf may give no group, and then nothing is copied.
    const CCategoryItem* group = record ? GroupOf(*record) : nullptr;
    if (group)
        m_clipboard->SetClipboardText(FromCp1252(group->GetName()));
}

void CTessarinDesktopView::CopyNote()
{
    const CRecord* record = GetSelectedRecord();
    if (record && !record->GetNote().empty())
        m_clipboard->SetClipboardText(FromCp1252(record->GetNote()));
}

void CTessarinDesktopView::CopyNonEmptyField(CRecord* record, int k)
{
    // k counts non-empty fields from 1. With fields 0 and 2 filled and field 1 empty, k = 2 copies
    // field 2. A k of 0, or one beyond the filled count, copies nothing, as does a locked
    // workspace.
    if (!record || IsLocked())
        return;
    int seen = 0;
    for (int index = 0; index < kFieldCount; ++index) {
        if (record->GetFieldText(index).empty())
            continue;
        if (++seen == k) {
            m_clipboard->SetClipboardText(FromCp1252(record->GetFieldText(index)));
            return;
        }
    }
}

void CTessarinDesktopView::SetClipboardTimer(bool enabled, int minutes)
{
    m_clipboard->SetClipboardTimer(enabled, minutes);
}

void CTessarinDesktopView::SetMinimiseToTray(bool on)
{
    // Without a main frame the choice is dropped.
    if (CMainFrame* frame = m_app.GetMainFrame())
        frame->SetMinimiseToTray(on);
}
