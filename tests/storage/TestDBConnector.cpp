#include "StoppedServer.h"
#include "TestServer.h"
#include "storage/DBConnector.h"
#include "storage/DatabaseEvents.h"
#include "storage/SqlSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cppconn/connection.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <future>
#include <vector>

namespace {

const char* const kAccount = "carol";
const char* const kPassword = "c4rol's pw";

// Records every database event the storage code reports.
struct EventRecorder
{
    std::vector<int> codes;
    EventRecorder()
    {
        SetDatabaseEventHook([this](int code) { codes.push_back(code); });
    }
    ~EventRecorder() { SetDatabaseEventHook({}); }
};

// One statement on the shared connection, the way storage operations run them.
bool RunProbe()
{
    return RunGuarded([] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection)
            return false;
        std::unique_ptr<sql::Statement> statement(connection->createStatement());
        std::unique_ptr<sql::ResultSet> rows(statement->executeQuery("SELECT COUNT(*) FROM TYPETABLE"));
        return rows->next();
    });
}

// The server's error code for one statement on the shared connection, 0 when it ran.
int ProbeErrorCode()
{
    try {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        std::unique_ptr<sql::Statement> statement(connection->createStatement());
        std::unique_ptr<sql::ResultSet> rows(statement->executeQuery("SELECT 1"));
        return 0;
    } catch (const sql::SQLException& e) {
        ClassifySqlError(e.getErrorCode());
        return e.getErrorCode();
    }
}

// The sign-in sequence: connect, select the schema, check the master password.
int SignIn(const std::string& host, const std::string& user, const std::string& password, uint16_t port,
           const std::string& master)
{
    auto connector = CDBConnector::GetInstance();
    connector->SetConnectionInfo(host, user, password, port);
    int result = connector->Reconnect();
    if (result == ConnectResult::Ok)
        result = connector->UseSchema();
    if (result == ConnectResult::Ok) {
        CMasterPwdMgr::Reset();
        result = CMasterPwdMgr::GetInstance()->IsValid(master) ? ConnectResult::Ok
                                                               : ConnectResult::WrongMasterPassword;
    }
    return result;
}

uint16_t TestPort()
{
    return static_cast<uint16_t>(TestServer::Port());
}

// A statement on the shared connection that goes out in one small packet, or in
// one larger than the socket buffers take, so that sending it has to wait.
bool RunStatement(bool large)
{
    if (!large)
        return RunProbe();
    return RunGuarded([] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection)
            return false;
        std::unique_ptr<sql::Statement> statement(connection->createStatement());
        std::unique_ptr<sql::ResultSet> rows(
            statement->executeQuery("SELECT LENGTH('" + std::string(16 * 1024 * 1024, 'x') + "')"));
        return rows->next();
    });
}

struct TimedOutcome
{
    bool ran = false;
    qint64 milliseconds = 0;
};

} // namespace

class TestDBConnector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void noConnectWithoutSettings_data();
    void noConnectWithoutSettings();
    void signInResults_data();
    void signInResults();
    void schemaRefusedWithoutRights();
    void emptyMasterPasswordAcceptsOnlyEmpty();
    void lostConnectionIsNotifiedAndReconnectRecovers();
    void idleConnectionPastTheServersTimeoutIsALostConnection();
    void masterPasswordIsReadableWhileALostConnectionIsHandled();
    void stoppedServerIsALostConnectionWithinTheTimeout_data();
    void stoppedServerIsALostConnectionWithinTheTimeout();
    void eventWithoutHookIsDropped();
    void safeIdentifierText_data();
    void safeIdentifierText();

private:
    void RestoreSuiteSafe();

    std::unique_ptr<TestSafe> m_safe;
    bool m_safeReplaced = false; // a case signs in to a safe of its own
};

void TestDBConnector::initTestCase()
{
    TESSARIN_REQUIRE_SERVER();
    m_safe = std::make_unique<TestSafe>();
    RestoreSuiteSafe();
}

void TestDBConnector::cleanup()
{
    SetDatabaseEventHook({});
    CDBConnector::GetInstance()->SetIoTimeoutSeconds(CDBConnector::IoTimeoutSeconds);
    if (!m_safe)
        return;
    m_safe->Exec("DROP USER IF EXISTS 'outsider'@'%'");
    if (m_safeReplaced)
        RestoreSuiteSafe();
}

// The safe every case signs in to: a master password and the account.
void TestDBConnector::RestoreSuiteSafe()
{
    m_safe->Recreate(TestSafeOptions { "Master-Pass 2026", std::nullopt });
    m_safe->AddAccount(kAccount, kPassword);
    m_safeReplaced = false;
}

void TestDBConnector::noConnectWithoutSettings_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("port");
    QTest::newRow("empty host") << "" << kAccount << int(TestPort());
    QTest::newRow("empty user") << "127.0.0.1"
                                << "" << int(TestPort());
    QTest::newRow("port 0") << "127.0.0.1" << kAccount << 0;
}

void TestDBConnector::noConnectWithoutSettings()
{
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(int, port);
    auto connector = CDBConnector::GetInstance();
    connector->SetConnectionInfo(host.toStdString(), user.toStdString(), kPassword, uint16_t(port));
    QCOMPARE(connector->Reconnect(), ConnectResult::DriverGaveNothing);
    QVERIFY(!connector->GetConnection());
    QCOMPARE(connector->UseSchema(), ConnectResult::NoConnection);
}

void TestDBConnector::signInResults_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("master");
    QTest::addColumn<int>("expected");

    const int port = TestPort();
    QTest::newRow("good sign-in") << "127.0.0.1" << kPassword << port << "Master-Pass 2026" << 0;
    QTest::newRow("leading blank is part of the password")
        << "127.0.0.1" << QString(" ") + kPassword << port << "Master-Pass 2026" << 1045;
    QTest::newRow("wrong password") << "127.0.0.1"
                                    << "wrong" << port << "Master-Pass 2026" << 1045;
    QTest::newRow("wrong master password") << "127.0.0.1" << kPassword << port << "Master-Pass" << 256;
    QTest::newRow("master password in other case")
        << "127.0.0.1" << kPassword << port << "master-pass 2026" << 256;
    QTest::newRow("empty master password") << "127.0.0.1" << kPassword << port << "" << 256;
    // The client library reports a refused port as 2002, not 2003.
    QTest::newRow("nothing listening") << "127.0.0.1" << kPassword << 1 << "Master-Pass 2026" << 2002;
    QTest::newRow("unknown host") << "no-such-host.invalid" << kPassword << port << "Master-Pass 2026"
                                  << 2005;
}

void TestDBConnector::signInResults()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(QString, master);
    QFETCH(int, expected);
    const int result
        = SignIn(host.toStdString(), kAccount, password.toStdString(), uint16_t(port), master.toStdString());
    QCOMPARE(result, expected);
    if (expected == 2002)
        QVERIFY(IsServerUnreachable(result));
}

void TestDBConnector::schemaRefusedWithoutRights()
{
    m_safe->Exec("DROP USER IF EXISTS 'outsider'@'%'");
    m_safe->Exec("CREATE USER 'outsider'@'%' IDENTIFIED BY 'outsider-pw'");
    QCOMPARE(SignIn("127.0.0.1", "outsider", "outsider-pw", TestPort(), "Master-Pass 2026"),
             ConnectResult::SchemaRefused);
}

void TestDBConnector::emptyMasterPasswordAcceptsOnlyEmpty()
{
    m_safeReplaced = true;
    m_safe->Recreate(TestSafeOptions {});
    m_safe->AddAccount(kAccount, kPassword);
    QCOMPARE(SignIn("127.0.0.1", kAccount, kPassword, TestPort(), ""), 0);
    QCOMPARE(SignIn("127.0.0.1", kAccount, kPassword, TestPort(), "anything"), 256);
}

void TestDBConnector::lostConnectionIsNotifiedAndReconnectRecovers()
{
    QCOMPARE(SignIn("127.0.0.1", kAccount, kPassword, TestPort(), "Master-Pass 2026"), 0);
    QVERIFY(RunProbe());

    EventRecorder events;
    QVERIFY(m_safe->KillSessions(kAccount) >= 1);
    // The first statement on the dead connection fails with 2013, later ones with
    // 2006: both must reach the session as a lost connection.
    QCOMPARE(ProbeErrorCode(), 2013);
    QCOMPARE(ProbeErrorCode(), 2006);
    QVERIFY(!RunProbe());
    QCOMPARE(events.codes, (std::vector<int> { 2013, 2013, 2013 }));

    auto connector = CDBConnector::GetInstance();
    QCOMPARE(connector->Reconnect(), 0);
    QCOMPARE(connector->UseSchema(), 0);
    QVERIFY(RunProbe());
    QCOMPARE(events.codes.size(), size_t(3));
}

// The server closes a connection idle for longer than its wait_timeout; the
// client only learns of it at the next statement.
void TestDBConnector::idleConnectionPastTheServersTimeoutIsALostConnection()
{
    QCOMPARE(SignIn("127.0.0.1", kAccount, kPassword, TestPort(), "Master-Pass 2026"), 0);
    {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        std::unique_ptr<sql::Statement> statement(connection->createStatement());
        statement->execute("SET SESSION wait_timeout = 1");
    }
    QTest::qWait(2500);

    EventRecorder events;
    const int code = ProbeErrorCode();
    QVERIFY2(code == 2006 || code == 2013, std::to_string(code).c_str());
    QVERIFY(!RunProbe());
    QCOMPARE(events.codes, (std::vector<int> { 2013, 2013 }));

    auto connector = CDBConnector::GetInstance();
    QCOMPARE(connector->Reconnect(), 0);
    QCOMPARE(connector->UseSchema(), 0);
    QVERIFY(RunProbe());
}

// A lost connection while the master password is read runs the session's
// handling (reconnect dialogs) from inside the read; whatever asks for the
// master password meanwhile, on any thread, gets an answer.
void TestDBConnector::masterPasswordIsReadableWhileALostConnectionIsHandled()
{
    QCOMPARE(SignIn("127.0.0.1", kAccount, kPassword, TestPort(), "Master-Pass 2026"), 0);
    CMasterPwdMgr::Reset();
    std::atomic<bool> handling { false };
    std::atomic<bool> answeredInTime { false };
    std::future<bool> probe;
    SetDatabaseEventHook([&](int) {
        if (handling.exchange(true))
            return;
        auto connector = CDBConnector::GetInstance();
        if (connector->Reconnect() != 0 || connector->UseSchema() != 0)
            return;
        // Another thread, so that a held lock fails this test instead of hanging it.
        probe = std::async(std::launch::async,
                           [] { return CMasterPwdMgr::GetInstance()->IsValid("Master-Pass 2026"); });
        answeredInTime = probe.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    QVERIFY(m_safe->KillSessions(kAccount) >= 1);
    const bool validAfterReconnect = CMasterPwdMgr::GetInstance()->IsValid("Master-Pass 2026");
    const bool probeValid = probe.valid() && probe.get();
    SetDatabaseEventHook({});
    QVERIFY(handling);
    QVERIFY2(answeredInTime, "the master password stayed locked while the lost connection was handled");
    QVERIFY(probeValid);
    // The password read after the reconnect is the one kept.
    QVERIFY(validAfterReconnect);
}

void TestDBConnector::stoppedServerIsALostConnectionWithinTheTimeout_data()
{
    QTest::addColumn<bool>("large");
    QTest::newRow("waiting for the answer") << false;
    QTest::newRow("waiting to send") << true;
}

// A server that stops answering (as behind a dropped VPN) makes the statement fail
// as a lost connection once the read or write timeout has passed, and the session
// recovers by reconnecting once the server answers again.
void TestDBConnector::stoppedServerIsALostConnectionWithinTheTimeout()
{
    QFETCH(bool, large);
    constexpr int timeoutSeconds = 3;
    auto connector = CDBConnector::GetInstance();
    connector->SetIoTimeoutSeconds(timeoutSeconds);
    QCOMPARE(SignIn("127.0.0.1", kAccount, kPassword, TestPort(), "Master-Pass 2026"), 0);
    QVERIFY(RunProbe());

    EventRecorder events;
    // Declared before the stopped server: its destructor waits for the statement,
    // which can only end once the server runs again.
    std::future<TimedOutcome> statement;
    {
        StoppedServer stopped;
        QVERIFY2(stopped.IsStopped(), stopped.Problem().c_str());
        statement = std::async(std::launch::async, [large] {
            QElapsedTimer timer;
            timer.start();
            TimedOutcome outcome;
            outcome.ran = RunStatement(large);
            outcome.milliseconds = timer.elapsed();
            return outcome;
        });
        // Without the timeouts the statement would wait until TCP gives up.
        QVERIFY2(statement.wait_for(std::chrono::seconds(timeoutSeconds + 20)) == std::future_status::ready,
                 "the statement still waits for the stopped server");
    }
    const TimedOutcome outcome = statement.get();
    QVERIFY(!outcome.ran);
    QVERIFY2(outcome.milliseconds >= timeoutSeconds * 1000 - 200,
             std::to_string(outcome.milliseconds).c_str());
    QCOMPARE(events.codes, (std::vector<int> { 2013 }));

    QCOMPARE(connector->Reconnect(), 0);
    QCOMPARE(connector->UseSchema(), 0);
    QVERIFY(RunProbe());
    QCOMPARE(events.codes.size(), size_t(1));
}

void TestDBConnector::eventWithoutHookIsDropped()
{
    SetDatabaseEventHook({});
    NotifyDatabaseEvent(2013); // nothing to call: must simply return
    EventRecorder events;
    NotifyDatabaseEvent(0x12013 & 0x1FFFF);
    QCOMPARE(events.codes, (std::vector<int> { 0x2013 }));
}

void TestDBConnector::safeIdentifierText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");
    QTest::newRow("identifier") << "000000000000FFFF" << true;
    QTest::newRow("lower-case hex") << "00ab" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("quote") << "00' OR '1'='1" << false;
    QTest::newRow("blank") << "0000 0000" << false;
    QTest::newRow("too long") << QString(41, '0') << false;
}

void TestDBConnector::safeIdentifierText()
{
    QFETCH(QString, text);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeIdentifierText(text.toStdString()), safe);
}

QTEST_GUILESS_MAIN(TestDBConnector)
#include "TestDBConnector.moc"
