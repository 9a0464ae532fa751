// The Options sheet of the main view: it shows the signed-in user's settings
// and applies them to the workspace and to the preferences.

#include "model/User.h"
#include "storage/AppPrefs.h"
#include "workspace/ApplicationLock.h"
#include "workspace/PrefSettingPS.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/WorkspaceBar.h"

#include <QLineEdit>

void CTessarinDesktopView::ShowOptions()
{
    const auto prefs = CAppPrefMgr::GetInstance();
    const CUserItem* user = User();
    SecurityOptions options;
    // A user without a password could not unlock again.
    options.showAutoLock = user && !user->GetPassword().empty();
    options.autoLock = m_lock->IsAutoLockEnabled();
    options.sleepMinutes = m_lock->SleepMinutes();
    options.maxSleepMinutes = prefs->GetMaxSleepMinutes();
    options.autoSubmit = prefs->GetAutoSubmit();
    options.searchFirstFieldOnly = m_searchFieldMask == CSearchFilter::kFirstFieldOnly;
    options.lockOnScreenLock = m_lock->LocksOnScreenLock();

    // Stored at every Apply as well as at OK: Apply then Cancel keeps them.
    CPrefSettingPS sheet(*this, user, options, window());
    connect(&sheet, &CPrefSettingPS::Applied, this,
            [this](const SecurityOptions& chosen) { StoreSecurityOptions(chosen); });
    sheet.exec();
}

void CTessarinDesktopView::StoreSecurityOptions(const SecurityOptions& chosen)
{
    const auto prefs = CAppPrefMgr::GetInstance();
    const CUserItem* user = User();
    prefs->SetAutoLock(user, chosen.autoLock);
    prefs->SetSleepMinutes(user, chosen.sleepMinutes);
    prefs->SetAutoSubmit(user, chosen.autoSubmit);
    prefs->SetSearchColumn(user, chosen.searchFirstFieldOnly);
    m_lock->SetAutoLock(chosen.autoLock, chosen.sleepMinutes);
    if (chosen.lockOnScreenLock != m_lock->LocksOnScreenLock()) {
        CApplicationLock::StoreLockOnScreenLock(chosen.lockOnScreenLock);
        m_lock->SetLockOnScreenLock(chosen.lockOnScreenLock);
    }
    const unsigned fields
        = chosen.searchFirstFieldOnly ? CSearchFilter::kFirstFieldOnly : CSearchFilter::kAllFields;
    if (fields != m_searchFieldMask) {
        m_searchFieldMask = fields;
        if (!m_bar->SearchBox()->text().isEmpty())
            RunSearch();
    }
}
