#pragma once

// A D-Bus daemon of the test's own, so that tests can play the desktop's
// screen saver and login manager without touching the machine's buses.

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon,
                       { QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(5000))
            return;
        while (m_address.isEmpty() && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus()
    {
        DisconnectAll();
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    bool IsRunning() const { return !m_address.isEmpty(); }
    QString Address() const { return m_address; }

    // A new connection to the bus under a name of the test's choosing.
    QDBusConnection Connect(const QString& name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

    // Closes the connections made so far; the names they owned are free again.
    void DisconnectAll()
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_connections.clear();
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
