#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells when the desktop is about to leave the computer unattended: its screen
// saver or screen lock comes on (freedesktop and GNOME), the login manager
// locks the session, or the machine is about to sleep. A bus or a service that
// is not there only means that news never comes.
class CDesktopLockWatch : public QObject
{
    Q_OBJECT

public:
    // Listens on the desktop's session and system buses.
    explicit CDesktopLockWatch(QObject* parent = nullptr);
    // Listens on the given buses (tests run their own).
    CDesktopLockWatch(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                      QObject* parent = nullptr);
    ~CDesktopLockWatch() override;

    // The login manager has named this process's session, whose lock is now heard.
    bool IsWatchingLoginSession() const { return m_watchingLoginSession; }

signals:
    void DesktopLocking();

private slots:
    void OnScreenSaverActiveChanged(bool active);
    void OnSessionLock();
    void OnPrepareForSleep(bool sleeping);

private:
    void WatchSessionBus();
    void WatchSystemBus();
    void WatchOwnLoginSession(const QString& path);

    QDBusConnection m_session;
    QDBusConnection m_system;
    bool m_watchingLoginSession = false;
};
