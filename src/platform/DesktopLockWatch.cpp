/*
 * Subscribes to D-Bus signals that come before the desktop is left unattended, and turns each of
 * them into a DesktopLocking signal. The constructor connects the session bus to the screen saver
 * ActiveChanged signals and the system bus to login1's PrepareForSleep. It then asks login1,
 * without waiting, for this process's session. The Lock signal of that session is subscribed only
 * when the reply arrives, so IsWatchingLoginSession stays false until then, and stays false for
 * good if the call fails.
 */
#include "platform/DesktopLockWatch.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <unistd.h>

namespace {

struct ScreenSaver
{
    const char* service;
    const char* path;
    const char* interface;
};

// Desktops publish the screen saver under different names and paths, so every one of them is
// subscribed; a name nobody offers simply never sends anything.
const ScreenSaver kScreenSavers[] = {
    { "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver" },
    { "org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver" },
    { "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver" },
};

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogin1Session = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

CDesktopLockWatch::CDesktopLockWatch(QObject* parent)
    : CDesktopLockWatch(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent)
{
}

CDesktopLockWatch::CDesktopLockWatch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                                     QObject* parent)
    : QObject(parent)
    , m_session(sessionBus)
    , m_system(systemBus)
{
    WatchSessionBus();
    WatchSystemBus();
}

CDesktopLockWatch::~CDesktopLockWatch() = default;

void CDesktopLockWatch::WatchSessionBus()
{
    if (!m_session.isConnected())
        return;
    for (const ScreenSaver& saver : kScreenSavers)
        m_session.connect(QLatin1String(saver.service), QLatin1String(saver.path),
                          QLatin1String(saver.interface), QStringLiteral("ActiveChanged"), this,
                          SLOT(OnScreenSaverActiveChanged(bool)));
}

void CDesktopLockWatch::WatchSystemBus()
{
    if (!m_system.isConnected())
        return;
    m_system.connect(kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("PrepareForSleep"), this,
                     SLOT(OnPrepareForSleep(bool)));

    // Only this process's own session counts; the login manager names its path.
    // Asked without waiting, so that a slow or missing service holds nothing up.
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager,
                                                       QStringLiteral("GetSessionByPID"));
    // login1 takes the process ID as an unsigned 32-bit value, hence the cast from pid_t.
    call << static_cast<uint>(::getpid());
    // The watcher is parented to this object, so it goes away with it even if no reply ever comes;
    // after a reply, the lambda deletes it.
    auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isValid())
            WatchOwnLoginSession(reply.value().path());
        finished->deleteLater();
    });
}

void CDesktopLockWatch::WatchOwnLoginSession(const QString& path)
{
    // Records whether the subscription to the session's Lock signal succeeded.
    m_watchingLoginSession = m_system.connect(kLogin1, path, kLogin1Session, QStringLiteral("Lock"), this,
                                              SLOT(OnSessionLock()));
}

void CDesktopLockWatch::OnScreenSaverActiveChanged(bool active)
{
    // Only the screen saver coming on counts; it going off again is ignored.
    if (active)
        emit DesktopLocking();
}

void CDesktopLockWatch::OnSessionLock()
{
    emit DesktopLocking();
}

void CDesktopLockWatch::OnPrepareForSleep(bool sleeping)
{
    // PrepareForSleep(true) comes before suspend and false after resume; only the first is
    // reported.
    if (sleeping)
        emit DesktopLocking();
}
