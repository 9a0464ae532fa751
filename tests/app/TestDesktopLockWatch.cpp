/*
 * Tests CDesktopLockWatch against a private dbus-daemon. initTestCase starts that bus once, and
 * every connection in the file is opened on it. The signal tests give the watch one of those
 * connections as its session or system bus and, for the other slot, a connection name that was
 * never opened. They then emit signals from other connections and count DesktopLocking emissions
 * with a QSignalSpy. Signals from a single connection reach the watch in the order they were sent.
 * So when a count reaches exactly the expected value, the earlier non-locking signals were
 * dropped. cleanup calls DisconnectAll after each test.
 */
#include "PrivateBus.h"
#include "platform/DesktopLockWatch.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>

namespace {

// Session path that the fake login manager reports for every process. ownLoginSessionLocked sends
// Lock on this path, which must count, and on another path, which must not.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// The login manager's one method the watch asks: which session a process belongs to.
class FakeLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // The pid is ignored, so the watch's lookup of its own session always resolves to
    // kSessionPath.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSessionPath); }
};

} // namespace

class TestDesktopLockWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void desktopSignals_data();
    void desktopSignals();
    void ownLoginSessionLocked();
    void missingBusesAreNoError();

private:
    // Sends the signal from a connection that owns the service's name.
    void Send(QDBusConnection& from, const QString& path, const QString& interface, const QString& name,
              const QVariantList& arguments)
    {
        // createSignal sets no destination, so the signal is broadcast to every connection on the
        // bus that matches it.
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        // QVERIFY here returns only from Send, so the calling test goes on to its own count
        // checks.
        QVERIFY(from.send(message));
    }

    // Created in initTestCase and shared by every test. All connections in this file come from it.
    std::unique_ptr<PrivateBus> m_bus;
};

void TestDesktopLockWatch::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    // A QSKIP in initTestCase skips every test function of the class rather than failing them.
    if (!m_bus->IsRunning())
        QSKIP("dbus-daemon is not installed");
}

void TestDesktopLockWatch::cleanup()
{
    // cleanup runs after each test function and after each data row, so each row starts with no
    // connections left from the last one.
    if (m_bus)
        m_bus->DisconnectAll();
}

// A signal that does not mean "locking" sent first, then one that does, from the
// same connection: the bus keeps their order, so the count shows the first was ignored.
void TestDesktopLockWatch::desktopSignals_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onSystemBus");
    QTest::newRow("freedesktop screen saver") << "org.freedesktop.ScreenSaver"
                                              << "/org/freedesktop/ScreenSaver"
                                              << "org.freedesktop.ScreenSaver"
                                              << "ActiveChanged" << false;
    QTest::newRow("KDE's older path") << "org.freedesktop.ScreenSaver"
                                      << "/ScreenSaver"
                                      << "org.freedesktop.ScreenSaver"
                                      << "ActiveChanged" << false;
    QTest::newRow("GNOME screen saver") << "org.gnome.ScreenSaver"
                                        << "/org/gnome/ScreenSaver"
                                        << "org.gnome.ScreenSaver"
                                        << "ActiveChanged" << false;
    QTest::newRow("sleep") << "org.freedesktop.login1"
                           << "/org/freedesktop/login1"
                           << "org.freedesktop.login1.Manager"
                           << "PrepareForSleep" << true;
}

void TestDesktopLockWatch::desktopSignals()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, name);
    QFETCH(bool, onSystemBus);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // The data tag in each connection name keeps the three connections of one row distinct from
    // those of other rows.
    QDBusConnection desktop = m_bus->Connect(QStringLiteral("desktop ") + tag);
    QDBusConnection stranger = m_bus->Connect(QStringLiteral("stranger ") + tag);
    QDBusConnection watched = m_bus->Connect(QStringLiteral("watched ") + tag);
    // Owning the service name is the only thing that separates desktop from stranger. Both send
    // identical signals.
    QVERIFY(desktop.registerService(service));
    // A connection name never opened to any bus fills the unused slot. onSystemBus decides whether
    // watched acts as the session bus or the system bus.
    const QDBusConnection none(QStringLiteral("no bus"));
    CDesktopLockWatch watch(onSystemBus ? none : watched, onSystemBus ? watched : none);
    // The spy is attached before any signal is sent, so no emission can be missed.
    QSignalSpy locking(&watch, &CDesktopLockWatch::DesktopLocking);

    // A program that is not the service cannot lock the client...
    Send(stranger, path, interface, name, { true });
    // ... the service going inactive (or waking up) does not lock it...
    Send(desktop, path, interface, name, { false });
    // ... the service going active does.
    Send(desktop, path, interface, name, { true });
    // QTRY_COMPARE polls the event loop until its timeout. Since order is kept, a count of 1 after
    // the third send means the first two signals added nothing.
    QTRY_COMPARE(locking.count(), 1);
    // A second active signal counts again. The watch emits for each one, not only when the state
    // changes.
    Send(desktop, path, interface, name, { true });
    QTRY_COMPARE(locking.count(), 2);
}

void TestDesktopLockWatch::ownLoginSessionLocked()
{
    QDBusConnection login = m_bus->Connect(QStringLiteral("login manager"));
    FakeLoginManager manager;
    // FakeLoginManager is exported at login1's object path and the well-known name is taken, so
    // the watch's GetSessionByPID call reaches it.
    QVERIFY(login.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                 QDBusConnection::ExportAllSlots));
    QVERIFY(login.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection watched = m_bus->Connect(QStringLiteral("watched system"));
    CDesktopLockWatch watch(QDBusConnection(QStringLiteral("no bus")), watched);
    QSignalSpy locking(&watch, &CDesktopLockWatch::DesktopLocking);
    // Waits until the watch knows its own session path. A Lock sent before that point could not
    // yet be matched against it.
    QTRY_VERIFY(watch.IsWatchingLoginSession());
    // Another session's lock is not ours.
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    // Same sender, interface and member as the next send. Only the object path differs from
    // kSessionPath.
    Send(login, QStringLiteral("/org/freedesktop/login1/session/_32"), session, QStringLiteral("Lock"), {});
    Send(login, kSessionPath, session, QStringLiteral("Lock"), {});
    QTRY_COMPARE(locking.count(), 1);
}

void TestDesktopLockWatch::missingBusesAreNoError()
{
    // Both names refer to buses that were never opened. Construction must still succeed, and the
    // spy confirms that DesktopLocking is a valid signal on the object.
    CDesktopLockWatch watch(QDBusConnection(QStringLiteral("no session bus")),
                            QDBusConnection(QStringLiteral("no system bus")));
    QSignalSpy locking(&watch, &CDesktopLockWatch::DesktopLocking);
    QVERIFY(locking.isValid());
}

QTEST_GUILESS_MAIN(TestDesktopLockWatch)
#include "TestDesktopLockWatch.moc"
