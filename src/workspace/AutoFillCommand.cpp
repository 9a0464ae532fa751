// The Auto Fill command of the main view: the selected web log-in's address
// opened in a browser window of our own, its log-in form filled.

#include "model/Record.h"
#include "storage/AppPrefs.h"
#include "workspace/AutoFillRules.h"
#include "workspace/TessarinDesktopView.h"

#if TESSARIN_WITH_AUTOFILL
#include "autofill/AutoFill.h"
#endif

const CRecord* CTessarinDesktopView::AutoFillTarget() const
{
    const CRecord* record = GetSelectedRecord();
    return record && record->GetTypeUID() == kAutoFillTypeUID ? record : nullptr;
}

void CTessarinDesktopView::AutoFill()
{
    if (const CRecord* target = AutoFillTarget())
        AutoFill(AutoFillEntry::Of(*target));
}

#if TESSARIN_WITH_AUTOFILL

void CTessarinDesktopView::AutoFill(const AutoFillEntry& entry, QWidget* over)
{
    if (!IsLocked())
        CAutoFill::Start(entry, CAppPrefMgr::GetInstance()->GetAutoSubmit(), over ? over : window());
}

void CTessarinDesktopView::AbandonAutoFills()
{
    CAutoFill::AbandonAll();
}

void CTessarinDesktopView::CloseAutoFillBrowsers()
{
    CAutoFill::AbandonAll();
    CAutoFillBrowser::CloseAll();
}

#else

void CTessarinDesktopView::AutoFill(const AutoFillEntry&, QWidget*) { }

void CTessarinDesktopView::AbandonAutoFills() { }

void CTessarinDesktopView::CloseAutoFillBrowsers() { }

#endif
