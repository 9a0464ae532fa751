/*
 * Checks the single-instance channel, a local socket at a path. The first COneInstance to claim
 * the path holds it; later instances fail to claim it and instead hand their command line over,
 * and the holder announces each hand-over through ActivationRequested. init gives every test a new
 * temporary folder, so socket paths never meet across tests. The tests also cover a leftover
 * socket file with no listener, a client that sends something other than a hand-over, and the
 * default path in the user's runtime folder.
 */
#include "platform/OneInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestOneInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstClaimWinsSecondLoses();
    void handOverDeliversTheCommandLine_data();
    void handOverDeliversTheCommandLine();
    void handOverWithoutRunningInstanceFails();
    void socketLeftByADeadInstanceIsTakenOver();
    void strangersMessagesAreIgnored();
    void defaultChannelIsInTheRuntimeFolder();

private:
    // Built from m_folder, which init replaces before every test.
    QString socketPath() const { return m_folder->filePath(QStringLiteral("tessarin-enterprise")); }
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestOneInstance::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestOneInstance::firstClaimWinsSecondLoses()
{
    COneInstance first(socketPath());
    QVERIFY(first.Claim());
    COneInstance second(socketPath());
    // The claim holds while first lives, so a second object on the same path is refused.
    QVERIFY(!second.Claim());
}

void TestOneInstance::handOverDeliversTheCommandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    // An empty command line is still handed over and arrives as an empty string.
    QTest::newRow("nothing: only come forward") << QString();
    QTest::newRow("a file") << QStringLiteral("/home/ann/Exports/Bank accounts.vid");
    // Non-ASCII characters must survive the trip over the socket unchanged.
    QTest::newRow("non-ASCII path") << QStringLiteral("/home/j\u00f6rg/\u20ac-Konten.csv");
}

void TestOneInstance::handOverDeliversTheCommandLine()
{
    QFETCH(QString, commandLine);
    COneInstance first(socketPath());
    QVERIFY(first.Claim());
    QSignalSpy spy(&first, &COneInstance::ActivationRequested);

    COneInstance second(socketPath());
    QVERIFY(!second.Claim());
    QVERIFY(second.HandOver(commandLine));
    // QTRY_COMPARE spins the event loop, which is where the claiming instance reads the
    // connection.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), commandLine);
}

void TestOneInstance::handOverWithoutRunningInstanceFails()
{
    const COneInstance lonely(socketPath());
    // Nothing has claimed the path, so the hand-over reaches no one and reports failure.
    QVERIFY(!lonely.HandOver(QStringLiteral("file"), 300));
}

void TestOneInstance::socketLeftByADeadInstanceIsTakenOver()
{
    // A socket file nobody listens on, as a crashed instance leaves it.
    const QByteArray path = QFile::encodeName(socketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // qstrncpy always ends the copy with a zero byte, cutting a path longer than sun_path.
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    // bind creates the socket file; closing the descriptor without listen or unlink leaves the
    // file behind with nobody accepting on it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(socketPath()));

    COneInstance instance(socketPath());
    // Claim succeeds despite the old file, and the hand-over below shows that the new instance
    // really listens on that path.
    QVERIFY(instance.Claim());
    QSignalSpy spy(&instance, &COneInstance::ActivationRequested);
    QVERIFY(COneInstance(socketPath()).HandOver(QStringLiteral("x")));
    QTRY_COMPARE(spy.count(), 1);
}

void TestOneInstance::strangersMessagesAreIgnored()
{
    COneInstance first(socketPath());
    QVERIFY(first.Claim());
    QSignalSpy spy(&first, &COneInstance::ActivationRequested);
    QLocalSocket stranger;
    stranger.connectToServer(socketPath());
    QVERIFY(stranger.waitForConnected(1000));
    // Bytes that are not a hand-over message.
    stranger.write("GET / HTTP/1.0\r\n\r\n");
    QVERIFY(stranger.waitForBytesWritten(1000));
    stranger.disconnectFromServer();
    // The instance takes its connections in order: once two real hand-overs
    // made after the stranger have arrived, the stranger's has been dealt with.
    QVERIFY(COneInstance(socketPath()).HandOver(QStringLiteral("first")));
    QVERIFY(COneInstance(socketPath()).HandOver(QStringLiteral("second")));
    // Exactly two signals are expected, so the stranger's bytes must produce none.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("first"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("second"));
}

void TestOneInstance::defaultChannelIsInTheRuntimeFolder()
{
    const QString path = COneInstance::DefaultSocketPath();
    QVERIFY(path.endsWith(QStringLiteral("/tessarin-enterprise")));
    // The user's own runtime folder (0700), never a name in the shared /tmp.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(!runtime.isEmpty());
    // The socket's folder must be the runtime location itself, not a folder below it.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(runtime).absoluteFilePath());
    // Any group or other permission bit on the runtime folder fails the test.
    QCOMPARE(QFileInfo(runtime).permissions()
                 & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther
                    | QFile::ExeGroup | QFile::ExeOther),
             QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestOneInstance)
#include "TestOneInstance.moc"
