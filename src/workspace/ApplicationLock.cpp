#include "workspace/ApplicationLock.h"

#include "app/DBConnectionDlg.h"
#include "app/GetPasswordDlg.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "exchange/LogEvents.h"
#include "model/User.h"
#include "platform/DesktopLockWatch.h"
#include "platform/InputWatch.h"
#include "platform/MessageBoxes.h"
#include "platform/Registry.h"
#include "resources/Strings.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <limits>

namespace {

constexpr int kMillisecondsPerMinute = 60 * 1000;
constexpr int kMostMinutes = std::numeric_limits<int>::max() / kMillisecondsPerMinute;
// How often a waiting unlock prompt looks whether the dialogs have gone.
constexpr int kPromptPollMilliseconds = 50;

int topLoopLevel = 0;

const QString kLockOnScreenLock = QStringLiteral("Lock On Screen Lock");

// The dialogs that stay when the application locks: the reconnection (closing
// it would end the session) and the unlock prompt itself. Progress windows
// cannot be closed; their work ends on its own.
bool staysOpenWhenLocked(const QWidget* widget)
{
    return qobject_cast<const CDBConnectionDlg*>(widget) || qobject_cast<const CGetPasswordDlg*>(widget);
}

} // namespace

void CApplicationLock::SetTopLoopLevel(int level)
{
    topLoopLevel = level;
}

CApplicationLock::CApplicationLock(CTessarinDesktopApp& app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_timer(new QTimer(this))
    , m_promptTimer(new QTimer(this))
    , m_inputWatch(std::make_unique<CInputWatch>())
{
    m_timer->setObjectName(QStringLiteral("lockTimer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer); // a coarse one may be minutes late
    connect(m_timer, &QTimer::timeout, this, [this] { LockApplication(Cause::Timer); });
    m_promptTimer->setInterval(kPromptPollMilliseconds);
    connect(m_promptTimer, &QTimer::timeout, this, [this] {
        CloseOpenDialogs(); // also those the closed ones' callers showed afterwards
        if (CanPromptNow())
            Prompt();
    });
    connect(m_inputWatch.get(), &CInputWatch::InputSeen, this, &CApplicationLock::RestartLockTimer);
}

CApplicationLock::~CApplicationLock() = default;

bool CApplicationLock::SignedInUserHasPassword() const
{
    const CUserItem* user = m_app.GetCurrentUser();
    return user && !user->GetPassword().empty();
}

void CApplicationLock::SetAutoLock(bool enabled, int minutes)
{
    m_autoLock = enabled;
    m_minutes = std::clamp(minutes, 1, kMostMinutes);
    RestartLockTimer();
}

void CApplicationLock::RestartLockTimer()
{
    m_timer->stop();
    if (!m_locked && m_autoLock && SignedInUserHasPassword())
        m_timer->start(m_minutes * kMillisecondsPerMinute);
}

bool CApplicationLock::StoredLockOnScreenLock()
{
    const std::optional<QString> stored = CRegistry().ReadString(kLockOnScreenLock);
    return !stored || *stored != QLatin1String("0");
}

void CApplicationLock::StoreLockOnScreenLock(bool on)
{
    CRegistry settings;
    settings.WriteString(kLockOnScreenLock, on ? QStringLiteral("1") : QStringLiteral("0"));
    settings.Flush();
}

void CApplicationLock::SetLockOnScreenLock(bool on)
{
    if (!on) {
        m_desktopWatch.reset();
        return;
    }
    if (m_desktopWatch)
        return;
    m_desktopWatch = std::make_unique<CDesktopLockWatch>();
    connect(m_desktopWatch.get(), &CDesktopLockWatch::DesktopLocking, this,
            [this] { LockApplication(Cause::Desktop); });
}

void CApplicationLock::LockApplication(Cause cause)
{
    if (m_locked)
        return;
    if (!SignedInUserHasPassword()) {
        // Nobody could unlock it again.
        if (cause == Cause::Command)
            ShowMessage(m_app.GetMainFrame(), LoadString(StringId::NeedPasswordToLock),
                        MessageIcon::Information);
        return;
    }
    m_timer->stop();
    CloseOpenDialogs();
    m_locked = true;
    emit Locked();
    m_app.LogItemEvent(LogEntry::LockApplication, {});
    SchedulePrompt();
}

void CApplicationLock::CloseOpenDialogs()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || staysOpenWhenLocked(widget))
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->close(); // answers with its escape button: No, Cancel or OK
        else if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
    }
}

void CApplicationLock::SchedulePrompt()
{
    // The dialogs just closed return from their own event loops only once this
    // call has returned, and their callers still hold on to the safe's items:
    // the prompt, and the reload that follows it, wait until they have.
    m_promptPending = true;
    m_promptTimer->start();
}

bool CApplicationLock::CanPromptNow() const
{
    return !QApplication::activeModalWidget() && QThread::currentThread()->loopLevel() <= topLoopLevel
        && !CTessarinDesktopApp::IsReloadInProgress();
}

void CApplicationLock::Prompt()
{
    m_promptTimer->stop();
    m_promptPending = false;
    const bool unlocked = m_prompt ? m_prompt() : ShowPasswordDialog();
    if (!unlocked) {
        emit UnlockRefused();
        return;
    }
    m_locked = false;
    emit Unlocked();
    m_app.ReloadDatabase();
    RestartLockTimer();
}

bool CApplicationLock::ShowPasswordDialog()
{
    CGetPasswordDlg dialog(m_app.GetUserList(), m_app.GetCurrentUser(), m_app.GetMainFrame());
    return dialog.exec() == QDialog::Accepted;
}
