/*
 * Runs the desktop session against a test server. The tests cover start-up refusals, cancelled
 * sign-in, the main window and its menus, and per-user window placement. They also cover file
 * hand-over from a second start, lost connections and reconnecting, reloads that can end the
 * session, record events, About, Help and two runs in separate processes. init recreates the safe
 * with one account before each test and installs recorders for messages and exit codes. makeApp
 * gives every session its own instance channel, a fixed work area, a placeholder view and a
 * scripted sign-in. The same binary acts as the child of processEndsWithCode1 when kChildMode is
 * set in its environment.
 */
#include "AppTestSupport.h"
#include "StoppedServer.h"
#include "app/BasicProgressBar.h"
#include "app/DBConnectionDlg.h"
#include "app/MainFrame.h"
#include "app/MainViewBase.h"
#include "app/TessarinDesktopApp.h"
#include "exchange/LogEvents.h"
#include "model/Record.h"
#include "platform/EditingDialogs.h"
#include "platform/OneInstance.h"
#include "storage/AppPrefs.h"
#include "storage/DBConnector.h"
#include "storage/DatabaseEvents.h"
#include "storage/DatabaseObj.h"
#include "storage/UserStore.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

// Registered so both enums can serve as data-table columns for QFETCH.
Q_DECLARE_METATYPE(MessageIcon)
Q_DECLARE_METATYPE(CTessarinDesktopApp::Stop)

namespace {

// The work area given to every session unless a test sets another; the placement rows are written
// against its 1280 by 800 size.
const QRect kWorkArea(0, 0, 1280, 800);
// When this environment variable is present, main runs runChild instead of the suite.
constexpr const char* kChildMode = "TESSARIN_APP_CHILD";

// Flattens a menu into its action texts joined by |, with - for each separator, so a menu's tail
// can be compared as one string; Exit after a separator ends in |-|E&xit.
QString menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts.join(QLatin1Char('|'));
}

// Receives the file URLs the client asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Every URL passed to open, in order; helpOpensTheUserGuide registers this object as the
    // handler for file URLs.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TestTessarinDesktopApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpRefusals_data();
    void startUpRefusals();
    void startUpStopsWhenTheLoadLockIsNotHad();
    void cancelledSignInStops();
    void startUpShowsTheMainWindow();
    void placementIsRestored_data();
    void placementIsRestored();
    void emptyPlacementKeepsTheDefault();
    void placementIsSavedAtExit();
    void secondStartHandsTheFileOver_data();
    void secondStartHandsTheFileOver();
    void fileHandedOverDuringSignInWaitsForTheMainWindow();
    void lostConnectionAsksToReconnect();
    void lostConnectionOnTheReloadWorker();
    void refusedReconnectEndsTheProcess();
    void eventsBeforeTheMainWindowAreDropped();
    void editorQuestion();
    void recordEventsLogAndFeedTheSmartViews();
    void reloadReadsEverythingAgain();
    void reloadEnds_data();
    void reloadEnds();
    void droppedAccountEndsTheSessionOnReload_data();
    void droppedAccountEndsTheSessionOnReload();
    void fileHandedOverDuringAJobWaitsForIt();
    void aboutNamesVersionsAndLibraries();
    void helpOpensTheUserGuide();
    void secondProgramHandsOverAndEnds();
    void processEndsWithCode1_data();
    void processEndsWithCode1();
    void stoppedServerIsReportedAndReconnectRecovers();

private:
    std::unique_ptr<CTessarinDesktopApp> makeApp(const std::string& account, const std::string& password,
                                                 QStringList arguments = {});
    bool start(CTessarinDesktopApp& app);
    std::string insertRecord(const std::string& field1);
    int64_t logRows(const std::string& name, const std::string& action, const std::string& description);

    // Holds the private settings and the instance-channel files for the whole run; it is created
    // once in initTestCase.
    std::unique_ptr<QTemporaryDir> m_scratch;
    // Created by the first test and recreated empty by each later one.
    std::unique_ptr<TestSafe> m_safe;
    // The user id of the account that init adds; insertRecord stores it in every record, and tests
    // use it to change that account's rows.
    std::string m_ritaId;
    // Recreated in init and released in cleanup, so each test sees only its own messages and exit
    // codes.
    std::unique_ptr<ScopedMessages> m_messages;
    std::unique_ptr<ScopedExits> m_exits;
    // A counter that gives each session from makeApp its own channel file, so no session finds
    // another test's instance running.
    int m_channel = 0;
};

void TestTessarinDesktopApp::initTestCase()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    UsePrivateSettings(*m_scratch);
}

void TestTessarinDesktopApp::init()
{
    TESSARIN_REQUIRE_SERVER();
    if (!m_safe)
        m_safe = std::make_unique<TestSafe>();
    else
        m_safe->Recreate({});
    // The account, with its password, that nearly every test signs in with.
    m_ritaId = m_safe->AddAccount("rita", "rita-pw");
    m_messages = std::make_unique<ScopedMessages>();
    m_exits = std::make_unique<ScopedExits>();
}

void TestTessarinDesktopApp::cleanup()
{
    m_exits.reset();
    m_messages.reset();
}

std::unique_ptr<CTessarinDesktopApp> TestTessarinDesktopApp::makeApp(const std::string& account,
                                                                     const std::string& password,
                                                                     QStringList arguments)
{
    auto app = std::make_unique<CTessarinDesktopApp>(std::move(arguments));
    app->SetInstanceChannel(
        std::make_unique<COneInstance>(m_scratch->filePath(QStringLiteral("channel-%1").arg(++m_channel))));
    app->SetWorkArea(kWorkArea);
    // The session's own behaviour, without the workspace's commands around it.
    app->SetViewFactory([](CTessarinDesktopApp& session) { return new CPlaceholderView(session); });
    // Sign-in is scripted: a shared sign-in with the given account and password returns the
    // account name on success and nothing on failure, which the session counts as a cancelled
    // sign-in.
    app->SetSignInHandler([account, password]() -> std::optional<std::string> {
        if (SignInShared(account, password, "") != 0)
            return std::nullopt;
        return account;
    });
    return app;
}

bool TestTessarinDesktopApp::start(CTessarinDesktopApp& app)
{
    // A false result means the session stopped during start-up, and GetStop tells why.
    const bool started = app.InitInstance();
    if (started)
        QTest::qWait(10); // let the window system settle
    return started;
}

std::string TestTessarinDesktopApp::insertRecord(const std::string& field1)
{
    // Static, so ids stay unique across every test in the run even though the safe is recreated;
    // 12 fixed characters plus 4 hex digits fill the 17-byte buffer, and the third call, for
    // example, ends in 0003.
    static int counter = 0;
    char id[17];
    std::snprintf(id, sizeof id, "00AB00CD00EF%04X", ++counter);
    // The record takes the first type by UID, so the safe must hold at least one type, or at()
    // throws.
    const auto type = m_safe->QueryRows("SELECT UID FROM TYPETABLE ORDER BY UID LIMIT 1");
    m_safe->QueryRows("SELECT 1"); // keeps the helper's connection warm
    // Only the id, the type, the user id and the first field vary; the other columns are fixed
    // values.
    m_safe->Exec(
        "INSERT INTO RECORDTABLE VALUES('" + std::string(id) + "', '" + type.at(0).at(0) + "', '" + m_ritaId
        + "', '" + field1
        + "', 'login', 'secret', '', '', '', '', '', '', '2024-03-01 00:00:00 +0000', 'note', 0, 0, 0)");
    return id;
}

int64_t TestTessarinDesktopApp::logRows(const std::string& name, const std::string& action,
                                        const std::string& description)
{
    // Counts the test account's log rows whose name, action and description all match exactly.
    return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = '" + name + "' AND ACTION = '"
                            + action + "' AND DESCRIPTION = '" + description + "' AND USERNAME = 'rita'");
}

void TestTessarinDesktopApp::startUpRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<CTessarinDesktopApp::Stop>("stop");
    // Each row gives how the account is spoiled, the one message start-up must show, its icon and
    // the stop reason.
    QTest::newRow("administrator") << "admin"
                                   << "Admin user cannot login." << MessageIcon::Error
                                   << CTessarinDesktopApp::Stop::Administrator;
    QTest::newRow("not in the user table") << "missing"
                                           << "Unexpected error. Please contact administrator."
                                           << MessageIcon::Error << CTessarinDesktopApp::Stop::UserNotFound;
    QTest::newRow("disabled") << "disabled"
                              << "Your account has been disabled. Please contact administrator."
                              << MessageIcon::Information << CTessarinDesktopApp::Stop::AccountDisabled;
}

void TestTessarinDesktopApp::startUpRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(MessageIcon, icon);
    QFETCH(CTessarinDesktopApp::Stop, stop);
    std::string account = "rita";
    if (kind == QStringLiteral("admin")) {
        // A separate server account with every privilege and the same password, so only its rights
        // differ from the usual account.
        account = "boss";
        m_safe->Exec("DROP USER IF EXISTS 'boss'@'%'");
        m_safe->Exec("CREATE USER 'boss'@'%' IDENTIFIED BY 'rita-pw'");
        m_safe->Exec("GRANT ALL PRIVILEGES ON *.* TO 'boss'@'%' WITH GRANT OPTION");
    } else if (kind == QStringLiteral("missing")) {
        // Removes the account's row from the user table while its server login remains.
        m_safe->Exec("DELETE FROM USERTABLE WHERE USERID = '" + m_ritaId + "'");
    } else {
        m_safe->Safe().SetDisabled("rita", true);
    }
    bool progressClosedFirst = false;
    (*m_messages)->SetReaction([&](const MessageRequest&) {
        // Notes, when the message appears, whether the progress bar has already closed; the
        // refusal must come after loading stops.
        progressClosedFirst = !CBasicProgressBar::IsRunning();
    });

    auto app = makeApp(account, "rita-pw");
    QVERIFY(!start(*app));
    if (kind == QStringLiteral("admin"))
        m_safe->Exec("DROP USER IF EXISTS 'boss'@'%'");
    QCOMPARE(app->GetStop(), stop);
    QCOMPARE((*m_messages)->Texts(), QStringList { message });
    QCOMPARE((*m_messages)->Requests()[0].icon, icon);
    QVERIFY(progressClosedFirst);
    QCOMPARE(CBasicProgressBar::LastMode(), int(CBasicProgressBar::LoadDatabase));
    QVERIFY(!app->GetMainFrame());
    // A refusal ends start-up by returning false, with no exit code recorded.
    QVERIFY(m_exits->Codes().empty());
}

void TestTessarinDesktopApp::startUpStopsWhenTheLoadLockIsNotHad()
{
    // Another load of this user holds the lock all the time.
    const int fd = ::open(CDatabaseObj::LoadLockPath().c_str(), O_RDWR | O_CREAT, 0600);
    // The exclusive lock stays held while the session starts, so its load cannot take it.
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    auto app = makeApp("rita", "rita-pw");
    // Cuts the wait for the lock to 200 ms so the failure arrives quickly.
    app->GetDatabase().SetLoadLockTimeout(std::chrono::milliseconds(200));
    const bool started = start(*app);
    ::close(fd);
    // The descriptor is closed before any check, so a failing check does not leave the lock held.
    QVERIFY(!started);
    QCOMPARE(app->GetStop(), CTessarinDesktopApp::Stop::LoadFailed);
    QCOMPARE((*m_messages)->Texts(),
             QStringList { QStringLiteral("Unable to load database. Please contact administrator.") });
    QCOMPARE((*m_messages)->Requests()[0].icon, MessageIcon::Information);
}

void TestTessarinDesktopApp::cancelledSignInStops()
{
    // A wrong password makes the scripted sign-in return nothing, which counts as cancelling and
    // shows no message.
    auto app = makeApp("rita", "wrong");
    QVERIFY(!start(*app));
    QCOMPARE(app->GetStop(), CTessarinDesktopApp::Stop::SignInCancelled);
    QVERIFY((*m_messages)->Texts().isEmpty());

    // With the real dialog: Cancel stops as well.
    auto withDialog = std::make_unique<CTessarinDesktopApp>(QStringList {});
    // With no sign-in handler set, the session opens its connection dialog, which WhenModal
    // rejects once it is shown modally.
    withDialog->SetInstanceChannel(
        std::make_unique<COneInstance>(m_scratch->filePath(QStringLiteral("cancel"))));
    WhenModal<CDBConnectionDlg>([](CDBConnectionDlg* dialog) { dialog->reject(); });
    QVERIFY(!withDialog->InitInstance());
    QCOMPARE(withDialog->GetStop(), CTessarinDesktopApp::Stop::SignInCancelled);
}

void TestTessarinDesktopApp::startUpShowsTheMainWindow()
{
    insertRecord("Bank");
    auto app = makeApp("RITA", "rita-pw"); // the account name is found ignoring case
    // An empty factory leaves the session's default view, so the full workspace with its menus is
    // built.
    app->SetViewFactory({});
    // Signs in with the lower-case name but reports it in upper case, so the user lookup must
    // ignore case, and the title must show the name as the safe stores it.
    app->SetSignInHandler([] {
        return SignInShared("rita", "rita-pw", "") == 0 ? std::optional<std::string>("RITA") : std::nullopt;
    });
    QVERIFY(start(*app));
    CMainFrame* frame = app->GetMainFrame();
    QVERIFY(frame && frame->isVisible());
    // Who is signed in where: the account as the safe knows it, and the server.
    QCOMPARE(frame->windowTitle(), QStringLiteral("rita@127.0.0.1 \u2014 Tessarin Enterprise"));
    QCOMPARE(frame->objectName(), QStringLiteral("Tessarin Enterprise"));
    QCOMPARE(frame->minimumSize(), QSize(890, 400));
    QVERIFY(!frame->windowIcon().isNull());
    QCOMPARE(CBasicProgressBar::LastMode(), int(CBasicProgressBar::LoadDatabase));
    QVERIFY(app->GetCurrentUser());
    QCOMPARE(app->GetCurrentUser()->GetUserId(), m_ritaId);
    // The one record inserted before start-up is loaded.
    QCOMPARE(app->GetDatabase().GetRecords().GetCount(), size_t(1));
    // The workspace's view fills the frame and adds its commands around the session's own.
    QVERIFY(frame->GetView());
    QVERIFY(!qobject_cast<CPlaceholderView*>(frame->GetView()));
    QVERIFY(
        menuTexts(frame->FileMenu()).endsWith(QStringLiteral("&Reset Password...|Re&load Database|-|E&xit")));
    QVERIFY(menuTexts(frame->HelpMenu()).contains(QStringLiteral("Tessarin &Help...")));
    QVERIFY(menuTexts(frame->HelpMenu()).endsWith(QStringLiteral("&About Tessarin Enterprise...")));
    QCOMPARE(frame->HelpAction()->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY((*m_messages)->Texts().isEmpty());
    QVERIFY(m_exits->Codes().empty());
}

void TestTessarinDesktopApp::placementIsRestored_data()
{
    // The work area starts a little in, where the window system may place a
    // window exactly (the left screen edge can be taken by its frame).
    const QRect inset(20, 20, 1260, 780);
    // A stored placement is five four-digit fields: left, top, right, bottom and a maximised flag;
    // 0100 0050 1100 0650 0000 becomes a normal window at 100,50, 1000 by 600.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("normal");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("maximised") << "0010 0010 0900 0700 0001" << QStringList() << kWorkArea
                               << QRect(10, 10, 890, 690) << true;
    QTest::newRow("normal") << "0100 0050 1100 0650 0000" << QStringList() << kWorkArea
                            << QRect(100, 50, 1000, 600) << false;
    // Right and left given in the wrong order are swapped back into the same rectangle.
    QTest::newRow("swapped edges") << "1100 0650 0100 0050 0000" << QStringList() << kWorkArea
                                   << QRect(100, 50, 1000, 600) << false;
    // Left edge at -100 with the work area starting at 20: the window moves right by 120 to x 20
    // and keeps its width of 1000.
    QTest::newRow("partly off the left, moved back")
        << "-100 0050 0900 0650 0000" << QStringList() << inset << QRect(20, 50, 1000, 600) << false;
    // A corner beyond 1280 by 800 moves back: 600..1600 shifts left by 320 to start at 280, and
    // 500..1100 shifts up by 300 to start at 200.
    QTest::newRow("off the bottom right, moved back")
        << "0600 0500 1600 1100 0000" << QStringList() << kWorkArea << QRect(280, 200, 1000, 600) << false;
    // This rectangle starts at x 1400, past the inset's right edge at 1280, so with no overlap it
    // is kept as stored.
    QTest::newRow("entirely off the work area, left alone")
        << "1400 0100 2300 0700 0000" << QStringList() << inset << QRect(1400, 100, 900, 600) << false;
    // With the /rl argument the stored corner at 10,10 moves to 40,40.
    QTest::newRow("/rl shifts by 30") << "0010 0010 0900 0700 0001" << QStringList { QStringLiteral("/rl") }
                                      << kWorkArea << QRect(40, 40, 890, 690) << true;
}

void TestTessarinDesktopApp::placementIsRestored()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, arguments);
    QFETCH(QRect, workArea);
    QFETCH(QRect, normal);
    QFETCH(bool, maximised);
    // The placement goes straight into the account's preference row before start-up.
    m_safe->Exec("UPDATE APPPREFTABLE SET WINDOWPOS = '" + stored.toStdString() + "' WHERE USERID = '"
                 + m_ritaId + "'");
    auto app = makeApp("rita", "rita-pw", arguments);
    app->SetWorkArea(workArea);
    QVERIFY(start(*app));
    CMainFrame* frame = app->GetMainFrame();
    QCOMPARE(frame->isMaximized(), maximised);
    // For a maximised window, the stored rectangle is the normal geometry it returns to.
    QCOMPARE(maximised ? frame->normalGeometry() : frame->geometry(), normal);
}

void TestTessarinDesktopApp::emptyPlacementKeepsTheDefault()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    QVERIFY(!app->GetMainFrame()->isMaximized());
    // With no stored placement, the frame keeps its default size of 1040 by 680.
    QCOMPARE(app->GetMainFrame()->size(), QSize(1040, 680));
}

void TestTessarinDesktopApp::placementIsSavedAtExit()
{
    m_safe->Exec("UPDATE APPPREFTABLE SET WINDOWPOS = '0010 0010 0900 0700 0001' WHERE USERID = '" + m_ritaId
                 + "'");
    {
        auto app = makeApp("rita", "rita-pw");
        QVERIFY(start(*app));
        // The current placement reads back the same text that was restored.
        QCOMPARE(app->CurrentPlacementText(), std::string("0010 0010 0900 0700 0001"));
        // The row is read only after the close and the end of this scope, so it shows what the
        // session stored when its window closed.
        app->GetMainFrame()->close();
    }
    const auto stored
        = m_safe->QueryRows("SELECT WINDOWPOS FROM APPPREFTABLE WHERE USERID = ?", { m_ritaId });
    QCOMPARE(stored.at(0).at(0), std::string("0010 0010 0900 0700 0001"));

    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // Leaves the maximised state restored from the row, so setGeometry sets the normal rectangle.
    app->GetMainFrame()->setWindowState(Qt::WindowNoState);
    // The work area now starts at x 100 and the window is at 50,20, 900 by 500; the saved 0100
    // 0020 1000 0520 0000 shows the left edge pulled in to 100 with the size kept, as 100+900
    // gives 1000 and 20+500 gives 520.
    app->SetWorkArea(QRect(100, 0, 1180, 800));
    app->GetMainFrame()->setGeometry(QRect(50, 20, 900, 500));
    QTest::qWait(10);
    app->GetMainFrame()->close();
    const auto moved = m_safe->QueryRows("SELECT WINDOWPOS FROM APPPREFTABLE WHERE USERID = ?", { m_ritaId });
    QCOMPARE(moved.at(0).at(0), std::string("0100 0020 1000 0520 0000"));
}

void TestTessarinDesktopApp::secondStartHandsTheFileOver_data()
{
    QTest::addColumn<bool>("withGroup");
    QTest::addColumn<QString>("message");
    // The two arguments are one path split at a space; the question names the file part of the
    // rejoined path.
    QTest::newRow("asks to import") << true << "Do you want to import the file Bank export.vid?";
    // With no group for the account, the hand-over only explains that importing needs one.
    QTest::newRow("no group to import into")
        << false << "You should have atleast one group to import records.";
}

void TestTessarinDesktopApp::secondStartHandsTheFileOver()
{
    QFETCH(bool, withGroup);
    QFETCH(QString, message);
    if (!withGroup)
        m_safe->Exec("DELETE FROM GROUPTABLE WHERE UID = '" + m_ritaId + "'");
    // Only the question is under test here: No, so nothing is imported.
    (*m_messages)->QueueAnswer(MessageAnswer::No);
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // Minimised so the test can check that the hand-over brings the window back.
    app->GetMainFrame()->showMinimized();

    // The second program finds the first, hands over its command line and stops.
    CTessarinDesktopApp second({ QStringLiteral("/home/rita/Bank"), QStringLiteral("export.vid") });
    // Uses the first session's socket path, so the second start finds the first one running.
    second.SetInstanceChannel(std::make_unique<COneInstance>(app->GetInstanceChannel()->SocketPath()));
    bool signedIn = false;
    // The flag proves the second start never reached sign-in.
    second.SetSignInHandler([&] {
        signedIn = true;
        return std::nullopt;
    });
    QVERIFY(!second.InitInstance());
    QCOMPARE(second.GetStop(), CTessarinDesktopApp::Stop::AnotherInstance);
    QVERIFY(!signedIn);

    // QTRY waits because the first session receives the hand-over through its event loop.
    QTRY_COMPARE((*m_messages)->Texts(), QStringList { message });
    if (withGroup) {
        QCOMPARE((*m_messages)->Requests()[0].buttons, MessageButtons::YesNo);
        QCOMPARE((*m_messages)->Requests()[0].icon, MessageIcon::Question);
    }
    QVERIFY(!app->GetMainFrame()->isMinimized());
}

void TestTessarinDesktopApp::fileHandedOverDuringSignInWaitsForTheMainWindow()
{
    // A channel of its own, known before start-up, so the sign-in handler can hand over to it.
    const QString channel = m_scratch->filePath(QStringLiteral("during-sign-in"));
    (*m_messages)->QueueAnswer(MessageAnswer::No);
    auto app = makeApp("rita", "rita-pw");
    app->SetInstanceChannel(std::make_unique<COneInstance>(channel));
    CTessarinDesktopApp* first = app.get();
    app->SetSignInHandler([channel, first]() -> std::optional<std::string> {
        // A second program starts while the first is still signing in; the
        // first has its request before it goes on.
        QSignalSpy delivered(first->GetInstanceChannel(), &COneInstance::ActivationRequested);
        COneInstance(channel).HandOver(QStringLiteral("/tmp/early.csv"));
        // Waits up to 20 s for the request to arrive; without it the sign-in fails, and start-up
        // with it.
        if (delivered.isEmpty() && !delivered.wait(20000))
            return std::nullopt;
        if (SignInShared("rita", "rita-pw", "") != 0)
            return std::nullopt;
        return "rita";
    });
    QVERIFY(start(*app));
    // The file handed over before the main window existed still leads to the import question once
    // start-up has finished.
    QTRY_COMPARE((*m_messages)->Texts(),
                 QStringList { QStringLiteral("Do you want to import the file early.csv?") });
}

void TestTessarinDesktopApp::lostConnectionAsksToReconnect()
{
    insertRecord("Mail");
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // Counts reloads, so the test can show that reconnecting did not reload.
    QSignalSpy reloads(app.get(), &CTessarinDesktopApp::ReloadStarting);
    // Ends the account's server sessions, so the next statement meets a dead connection.
    QVERIFY(m_safe->KillSessions("rita") >= 1);

    QString accountShown;
    bool accountReadOnly = false;
    (*m_messages)->SetReaction([&](const MessageRequest&) {
        WhenModal<CDBConnectionDlg>([&](CDBConnectionDlg* dialog) {
            auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("userEdit"));
            accountShown = user->text();
            accountReadOnly = user->isReadOnly() && dialog->IsReconnectMode();
            // The same server under another name of its address.
            dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit"))->setText(QStringLiteral("127.1"));
            dialog->findChild<QWidget*>(QStringLiteral("portEdit"))
                ->findChild<QLineEdit*>()
                ->setText(QString::number(TestServer::Port()));
            dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("rita-pw"));
            dialog->findChild<QLineEdit*>(QStringLiteral("masterEdit"))->clear();
            dialog->accept();
        });
    });
    QCOMPARE(app->GetMainFrame()->windowTitle(), QStringLiteral("rita@127.0.0.1 \u2014 Tessarin Enterprise"));
    // Any statement now meets the lost connection.
    QVERIFY(!CAppPrefMgr::GetInstance()->SetSortInfo(app->GetCurrentUser(), 3));

    QCOMPARE(
        (*m_messages)->Texts(),
        QStringList { QStringLiteral("Connection to the server has been lost.\nPlease connect again.") });
    QCOMPARE((*m_messages)->Requests()[0].caption, QStringLiteral("Connection to server lost"));
    QCOMPARE((*m_messages)->Requests()[0].icon, MessageIcon::Warning);
    QCOMPARE(accountShown, QStringLiteral("rita"));
    QVERIFY(accountReadOnly);
    QVERIFY(m_exits->Codes().empty());
    // The session goes on with the new connection, without a reload.
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(app->GetDatabase().GetRecords().GetCount(), size_t(1));
    // The same statement succeeds after reconnecting.
    QVERIFY(CAppPrefMgr::GetInstance()->SetSortInfo(app->GetCurrentUser(), 3));
    // The title names the server signed in to now.
    QCOMPARE(app->GetMainFrame()->windowTitle(), QStringLiteral("rita@127.1 \u2014 Tessarin Enterprise"));
}

void TestTessarinDesktopApp::lostConnectionOnTheReloadWorker()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // Inserted after start-up, so a successful reload must find one record.
    insertRecord("Added meanwhile");
    QVERIFY(m_safe->KillSessions("rita") >= 1);
    bool onGuiThread = false;
    // Checks that the reconnect request comes on the GUI thread while the progress bar still runs,
    // although the loss is met during the reload.
    app->SetReconnectHandler([&](const QString& user) {
        onGuiThread = QThread::currentThread() == qApp->thread() && CBasicProgressBar::IsRunning();
        return user == QStringLiteral("rita") && SignInShared("rita", "rita-pw", "") == 0;
    });
    // The reload succeeds after reconnecting and reads the record that was added meanwhile.
    QVERIFY(app->ReloadDatabase());
    QVERIFY(onGuiThread);
    QCOMPARE(
        (*m_messages)->Texts(),
        QStringList { QStringLiteral("Connection to the server has been lost.\nPlease connect again.") });
    QVERIFY(m_exits->Codes().empty());
    QCOMPARE(app->GetDatabase().GetRecords().GetCount(), size_t(1));
}

void TestTessarinDesktopApp::refusedReconnectEndsTheProcess()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    QVERIFY(m_safe->KillSessions("rita") >= 1);
    // Rejecting the connection dialog refuses the reconnect, so the session must end.
    WhenModal<CDBConnectionDlg>([](CDBConnectionDlg* dialog) { dialog->reject(); });
    // The failing statement triggers the report; its result does not matter here.
    CAppPrefMgr::GetInstance()->SetSortInfo(app->GetCurrentUser(), 3);
    QCOMPARE(m_exits->Codes(), std::vector<int> { 1 });
    QVERIFY(app->IsEnding());
    // Later failures of the same loss ask nothing more.
    CAppPrefMgr::GetInstance()->SetSortInfo(app->GetCurrentUser(), 4);
    QCOMPARE((*m_messages)->Texts().size(), 1);
}

void TestTessarinDesktopApp::eventsBeforeTheMainWindowAreDropped()
{
    auto app = makeApp("rita", "rita-pw");
    app->SetSignInHandler([this]() -> std::optional<std::string> {
        if (SignInShared("rita", "rita-pw", "") != 0)
            return std::nullopt;
        // Database events raised during sign-in, before any main window exists, must show no
        // message and record no exit.
        NotifyDatabaseEvent(2013);
        NotifyDatabaseEvent(1142);
        return "rita";
    });
    QVERIFY(start(*app));
    QVERIFY((*m_messages)->Texts().isEmpty());
    QVERIFY(m_exits->Codes().empty());
    QCOMPARE(app->OnDatabaseEvent(77), 0);
}

void TestTessarinDesktopApp::editorQuestion()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // With no editing dialog open, event 4 is answered with 0.
    QCOMPARE(app->OnDatabaseEvent(4), 0);
    // The editing dialogs mark themselves (each one's own suite checks that it
    // does); a dialog is found by the mark, whatever its title.
    for (const char* title : { "Detail View", "Define Group", "Define Type", "Edit Types", "Edit Groups" }) {
        QDialog editor(app->GetMainFrame());
        editor.setWindowTitle(QLatin1String(title));
        MarkAsEditingDialog(&editor);
        editor.show();
        // While a marked editor is shown the answer is 1, and once it is hidden the answer is 0
        // again.
        QCOMPARE(app->OnDatabaseEvent(4), 1);
        editor.hide();
        QCOMPARE(app->OnDatabaseEvent(4), 0);
    }
    // An unmarked dialog gives 0 even while it is shown.
    QDialog other;
    other.setWindowTitle(QStringLiteral("Options"));
    other.show();
    QCOMPARE(app->OnDatabaseEvent(4), 0);
}

void TestTessarinDesktopApp::recordEventsLogAndFeedTheSmartViews()
{
    insertRecord("Bank account");
    insertRecord("Webmail");
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    CRecordList& records = app->GetDatabase().GetRecords();
    QCOMPARE(records.GetCount(), size_t(2));
    CRecord* bank = records.GetRecord(0);
    CRecord* mail = records.GetRecord(1);
    // The list order is not assumed; the pair is swapped if the first record is not the bank one.
    if (bank->GetFieldText(0) != "Bank account")
        std::swap(bank, mail);

    // Adding, editing and viewing feed different lists, but only adding and editing write log
    // rows.
    app->OnRecordAdded(bank);
    app->OnRecordEdited(mail);
    app->OnRecordViewed(mail);
    QCOMPARE(logRows("Add record", "Record added", "Bank account"), 1);
    // The name is matched exactly, trailing space included.
    QCOMPARE(logRows("Edit record ", "Record edited", "Webmail"), 1);
    QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"), 2); // viewing logs nothing
    QCOMPARE(app->GetRecentlyAdded(), std::vector<CRecord*> { bank });
    QCOMPARE(app->GetRecentlyModified(), std::vector<CRecord*> { mail });
    QCOMPARE(app->GetRecentlyViewed(), std::vector<CRecord*> { mail });
    QCOMPARE(app->GetMostViewed(), std::vector<CRecord*> { mail });

    // Deleting a record removes it from every list it was in, while the added list keeps the other
    // record.
    app->OnRecordDeleted(mail);
    QCOMPARE(logRows("Delete record", "Record deleted", "Webmail"), 1);
    QVERIFY(app->GetRecentlyModified().empty());
    QVERIFY(app->GetRecentlyViewed().empty());
    QVERIFY(app->GetMostViewed().empty());
    QCOMPARE(app->GetRecentlyAdded(), std::vector<CRecord*> { bank });
}

void TestTessarinDesktopApp::reloadReadsEverythingAgain()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    QCOMPARE(app->GetDatabase().GetRecords().GetCount(), size_t(0));
    const int64_t logged = m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE");
    app->OnRecordAdded(nullptr); // no record: nothing to log, nothing to list
    QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"), logged);
    QVERIFY(app->GetRecentlyAdded().empty());
    // Writes a log entry before the reload; afterwards the client's log count must equal the
    // table's.
    CLogEvents::GetInstance()->Log(LogEntry::LockApplication, "", "rita");
    insertRecord("Later");
    // Changes the account's record permission to 1 on the server; the reloaded user must carry it,
    // which shows the user list was read again.
    m_safe->Safe().SetPermissions("rita", CPermissionChange { 1, {}, {}, {}, {} });
    QSignalSpy starting(app.get(), &CTessarinDesktopApp::ReloadStarting);
    QSignalSpy reloaded(app.get(), &CTessarinDesktopApp::DatabaseReloaded);

    QVERIFY(app->ReloadDatabase());
    QCOMPARE(CBasicProgressBar::LastMode(), int(CBasicProgressBar::ReloadDatabase));
    QCOMPARE(starting.count(), 1);
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(app->GetDatabase().GetRecords().GetCount(), size_t(1));
    QCOMPARE(app->GetCurrentUser()->GetUserId(), m_ritaId);
    QCOMPARE(app->GetCurrentUser()->GetRecordPermission(), 1); // the new user list is in use
    // The current user is the very object held in the new user list.
    QCOMPARE(app->GetUserList().FindUserById(m_ritaId), app->GetCurrentUser());
    QCOMPARE(int64_t(CLogEvents::GetInstance()->GetCount()),
             m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"));
    // The static flag is cleared once the reload returns.
    QVERIFY(!CTessarinDesktopApp::IsReloadInProgress());
    QVERIFY((*m_messages)->Texts().isEmpty());
    // The reload says that it is done, and how much it found.
    QCOMPARE(app->GetMainFrame()->statusBar()->currentMessage(),
             QStringLiteral("Database reloaded: 1 record."));
    QCOMPARE(app->GetMainFrame()->windowTitle(), QStringLiteral("rita@127.0.0.1 \u2014 Tessarin Enterprise"));
}

void TestTessarinDesktopApp::fileHandedOverDuringAJobWaitsForIt()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    const QString channel = app->GetInstanceChannel()->SocketPath();
    QSignalSpy delivered(app->GetInstanceChannel(), &COneInstance::ActivationRequested);
    bool askedDuringTheJob = false;
    (*m_messages)->QueueAnswer(MessageAnswer::No);
    (*m_messages)->SetReaction([&](const MessageRequest&) {
        // Set if any message appears while the progress bar runs; the import question must wait
        // until the reload has finished.
        askedDuringTheJob = askedDuringTheJob || CBasicProgressBar::IsRunning();
    });
    // A second program hands a file over while the reload empties and fills
    // the lists; the reload goes on only once the hand-over has been delivered.
    connect(app.get(), &CTessarinDesktopApp::ReloadStarting, this,
            [channel] { COneInstance(channel).HandOver(QStringLiteral("/tmp/during-reload.csv")); });
    // Holds the end of the reload for up to 20 s until the hand-over arrives, so the delivery
    // falls inside the job.
    connect(app.get(), &CTessarinDesktopApp::DatabaseReloaded, this, [&delivered] {
        if (delivered.isEmpty())
            delivered.wait(20000);
    });
    QVERIFY(app->ReloadDatabase());
    QCOMPARE(delivered.count(), 1);
    QTRY_COMPARE((*m_messages)->Texts(),
                 QStringList { QStringLiteral("Do you want to import the file during-reload.csv?") });
    QVERIFY(!askedDuringTheJob);
}

void TestTessarinDesktopApp::aboutNamesVersionsAndLibraries()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // Exactly one message carries the name and version as its text and the library versions in its
    // details.
    app->GetMainFrame()->AboutAction()->trigger();
    QCOMPARE((*m_messages)->Requests().size(), size_t(1));
    const MessageRequest& about = (*m_messages)->Requests().back();
    QCOMPARE(about.caption, QStringLiteral("About Tessarin Enterprise"));
    // The text must be the product name followed by three numeric version parts, and nothing else.
    QVERIFY2(QRegularExpression(QStringLiteral("^Tessarin Enterprise \\d+\\.\\d+\\.\\d+$"))
                 .match(about.text)
                 .hasMatch(),
             qPrintable(about.text));
    const QStringList lines = about.details.split(QLatin1Char('\n'));
    // One line of the details must give the running Qt version and the version it was built
    // against.
    QVERIFY2(lines.contains(QStringLiteral("Qt %1 (built with %2)")
                                .arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR))),
             qPrintable(about.details));
    QVERIFY2(about.details.contains(
                 QRegularExpression(QStringLiteral("MySQL Connector/C\\+\\+ \\d+\\.\\d+\\.\\d+"))),
             qPrintable(about.details));
    QVERIFY2(about.details.contains(QRegularExpression(QStringLiteral("MariaDB Connector/C \\d+\\.\\d+"))),
             qPrintable(about.details));
    QVERIFY2(about.details.contains(QStringLiteral("Licensed")), qPrintable(about.details));
}

void TestTessarinDesktopApp::reloadEnds_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // Each row is SQL with %1 standing for the account's user id, paired with the error the reload
    // must show.
    QTest::newRow("user row deleted")
        << "DELETE FROM USERTABLE WHERE USERID = '%1'"
        << "Cannot connect to database. So please quit it and try to connect again.";
    QTest::newRow("account disabled") << "UPDATE USERTABLE SET ISACCOUNTDISABLED = 1 WHERE USERID = '%1'"
                                      << "Your account has been disabled. Please contact administrator.";
}

void TestTessarinDesktopApp::reloadEnds()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    m_safe->Exec(change.arg(QString::fromStdString(m_ritaId)).toStdString());
    bool progressClosedFirst = false;
    (*m_messages)->SetReaction([&](const MessageRequest&) {
        progressClosedFirst = !CBasicProgressBar::IsRunning();
    });
    // The reload fails, shows the error after the progress bar has closed, and records exit code
    // 1.
    QVERIFY(!app->ReloadDatabase());
    QCOMPARE((*m_messages)->Texts(), QStringList { message });
    QCOMPARE((*m_messages)->Requests()[0].icon, MessageIcon::Error);
    QVERIFY(progressClosedFirst);
    QCOMPARE(m_exits->Codes(), std::vector<int> { 1 });
}

void TestTessarinDesktopApp::droppedAccountEndsTheSessionOnReload_data()
{
    QTest::addColumn<QString>("change");
    // The server keeps the session's rights on the safe's schema, but the
    // account details table refuses the user list (1142): the account is gone.
    QTest::newRow("account dropped (1142)") << "drop";
    // The user table grants only some of its columns (1143): as good as gone.
    QTest::newRow("user table columns refused (1143)") << "columns";
}

void TestTessarinDesktopApp::droppedAccountEndsTheSessionOnReload()
{
    QFETCH(QString, change);
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    if (change == QLatin1String("drop")) {
        m_safe->Safe().DeleteUser("rita");
    } else {
        // Leaves the account able to read only the USERID column of the user table.
        m_safe->Exec("REVOKE SELECT ON TESSARINDB.USERTABLE FROM 'rita'@'%'");
        m_safe->Exec("GRANT SELECT (USERID) ON TESSARINDB.USERTABLE TO 'rita'@'%'");
    }
    QVERIFY(!app->ReloadDatabase());
    QCOMPARE(m_exits->Codes(), std::vector<int> { 1 });
    QCOMPARE((*m_messages)->Texts(),
             QStringList { QStringLiteral("Your account has been deleted. Please contact administrator.") });
    QCOMPARE((*m_messages)->Requests()[0].icon, MessageIcon::Error);
}

void TestTessarinDesktopApp::helpOpensTheUserGuide()
{
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    // The guide is removed first, so the first trigger meets a missing file and reports its path.
    const QString guide = CTessarinDesktopApp::UserGuidePath();
    QFile::remove(guide);
    app->GetMainFrame()->HelpAction()->trigger();
    QCOMPARE((*m_messages)->Texts(),
             QStringList { QStringLiteral("The user guide \"%1\" could not be found.").arg(guide) });

    UrlCatcher catcher;
    // Routes file URLs to the catcher, so opening the guide can be observed without a desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QFile file(guide);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    app->GetMainFrame()->HelpAction()->trigger();
    // The file is removed and the handler unset before the comparison, so a failing check leaves
    // neither behind.
    QFile::remove(guide);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, QList<QUrl> { QUrl::fromLocalFile(guide) });
}

void TestTessarinDesktopApp::secondProgramHandsOverAndEnds()
{
    // The built program is looked for relative to this test binary's folder; the test is skipped
    // when it is absent.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/tessarin");
    if (!QFile::exists(program))
        QSKIP("the tessarin program is not built");
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A private runtime folder keeps this run's instance file apart from any other; the first
    // program counts as ready once its file appears there.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("tessarin-enterprise"))), 20000);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, { QStringLiteral("/home/rita/export.vid") });
    // The second program, given a file, must finish on its own with code 0 while the first keeps
    // running.
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running); // still at its sign-in, now with the file waiting

    // The first program stays at sign-in, so it is killed.
    first.kill();
    first.waitForFinished();
}

void TestTessarinDesktopApp::processEndsWithCode1_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("user row deleted, then reload")
        << "delete"
        << "Cannot connect to database. So please quit it and try to "
           "connect again.";
    QTest::newRow("account dropped, then reload")
        << "drop"
        << "Your account has been deleted. Please contact administrator.";
    // The escaped \n matches the child's output, where PrintingSink writes every newline as a
    // backslash and n.
    QTest::newRow("connection lost, reconnect refused") << "kill"
                                                        << "Connection to the server has been lost.\\nPlease "
                                                           "connect again.";
}

void TestTessarinDesktopApp::processEndsWithCode1()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QTemporaryDir folder;
    // The child creates the ready file once it is signed in and waits for the go file before it
    // reloads; these files are the only channel between the two processes.
    const QString ready = folder.filePath(QStringLiteral("ready"));
    const QString go = folder.filePath(QStringLiteral("go"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kChildMode), QStringLiteral("1"));
    environment.insert(QStringLiteral("TESSARIN_CHILD_READY"), ready);
    environment.insert(QStringLiteral("TESSARIN_CHILD_GO"), go);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merged, so the MESSAGE and RELOADED lines and any start-up failure come through one stream.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // Stops waiting early if the child exits, and then shows its output as the reason for the
    // failure.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready) || child.state() != QProcess::Running, 60000);
    QVERIFY2(QFile::exists(ready), child.readAll().constData());

    // The server is changed only after the child has signed in.
    if (change == QStringLiteral("delete"))
        m_safe->Exec("DELETE FROM USERTABLE WHERE USERID = '" + m_ritaId + "'");
    else if (change == QStringLiteral("drop"))
        m_safe->Safe().DeleteUser("rita");
    else
        QVERIFY(m_safe->KillSessions("rita") >= 1);
    // Creating the go file tells the child to reload.
    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Code 1 must come from the session ending the process; runChild's own exit after the reload
    // would give 0 and print RELOADED.
    QVERIFY2(child.exitCode() == 1, output.constData());
    QVERIFY2(output.contains(("MESSAGE: " + message).toUtf8()), output.constData());
    QVERIFY2(!output.contains("RELOADED"), output.constData());
}

namespace {

// The child of processEndsWithCode1: a real session in a process of its own
// that reloads when told and ends as the session decides, without test seams.
class PrintingSink : public MessageSink
{
public:
    // Prints each message on one line with its newlines escaped, flushed at once so the parent
    // sees it even if the process ends straight after; every message is answered with Ok.
    MessageAnswer Show(const MessageRequest& request) override
    {
        std::printf("MESSAGE: %s\n", request.text.toUtf8().replace("\n", "\\n").constData());
        std::fflush(stdout);
        return MessageAnswer::Ok;
    }
};

// Signs in with the scripted account and refuses every reconnect, so a lost connection ends the
// session. It creates the ready file once start-up succeeds and checks for the go file every 50
// ms. When the file appears it reloads once, prints RELOADED and exits with 0 if the process is
// still running. A failed start-up prints a line and returns 3.
int runChild(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SetMessageSink(std::make_shared<PrintingSink>());
    CTessarinDesktopApp app({});
    app.SetSignInHandler([]() -> std::optional<std::string> {
        if (SignInShared("rita", "rita-pw", "") != 0)
            return std::nullopt;
        return "rita";
    });
    app.SetReconnectHandler([](const QString&) { return false; });
    if (!app.InitInstance()) {
        std::printf("START FAILED\n");
        return 3;
    }
    QFile(qEnvironmentVariable("TESSARIN_CHILD_READY")).open(QIODevice::WriteOnly);
    const QString go = qEnvironmentVariable("TESSARIN_CHILD_GO");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!QFile::exists(go))
            return;
        poll.stop();
        app.ReloadDatabase();
        std::printf("RELOADED\n");
        QCoreApplication::exit(0);
    });
    poll.start(50);
    return application.exec();
}

} // namespace

// A server that stops answering while the user works (a dropped VPN): the
// statement on the GUI thread fails within the connection's timeout, the session
// reports the lost connection, and reconnecting once the server answers again
// lets the session go on.
void TestTessarinDesktopApp::stoppedServerIsReportedAndReconnectRecovers()
{
    constexpr int timeoutSeconds = 3;
    // Shortens the connection I/O timeout to 3 s for this test only; the destructor restores the
    // default even when a check returns early.
    struct ShortTimeout
    {
        ShortTimeout() { CDBConnector::GetInstance()->SetIoTimeoutSeconds(timeoutSeconds); }
        ~ShortTimeout() { CDBConnector::GetInstance()->SetIoTimeoutSeconds(CDBConnector::IoTimeoutSeconds); }
    } shortTimeout;
    insertRecord("Mail");
    auto app = makeApp("rita", "rita-pw");
    QVERIFY(start(*app));
    CRecord* record = app->GetDatabase().GetRecords().GetRecord(0);
    QVERIFY(record);

    QElapsedTimer timer;
    qint64 reportedAfter = -1;
    // Held in an optional, so the reconnect handler can make the server answer again by resetting
    // it.
    std::optional<StoppedServer> stopped;
    stopped.emplace();
    // The server must really have stopped; otherwise the test fails with the reported problem.
    QVERIFY2(stopped->IsStopped(), stopped->Problem().c_str());
    app->SetReconnectHandler([&](const QString& user) {
        // The time from the statement to the reconnect request; the check below wants at least
        // 2800 ms (3 s less 200 ms) and less than 23 s.
        reportedAfter = timer.elapsed();
        stopped.reset(); // the server answers again
        return user == QStringLiteral("rita") && SignInShared("rita", "rita-pw", "") == 0;
    });
    timer.start();
    // This write fails against the stopped server and leads, through the reconnect handler, to the
    // server answering again.
    QVERIFY(!app->GetDatabase().GetItemWriter().IncrementViewCount(*record));

    QCOMPARE(
        (*m_messages)->Texts(),
        QStringList { QStringLiteral("Connection to the server has been lost.\nPlease connect again.") });
    QVERIFY2(reportedAfter >= timeoutSeconds * 1000 - 200 && reportedAfter < (timeoutSeconds + 20) * 1000,
             std::to_string(reportedAfter).c_str());
    QVERIFY(!stopped);
    QVERIFY(m_exits->Codes().empty());
    // The session goes on over the new connection. (Whether the server still ran the
    // statement it had received before it stopped is unknown to the client, as with
    // any lost connection: only the count in memory is certain.)
    QVERIFY(app->GetDatabase().GetItemWriter().IncrementViewCount(*record));
    QCOMPARE(record->GetViewCount(), int64_t(1));
}

int main(int argc, char* argv[])
{
    // A main of its own, so the same binary can run as the child of processEndsWithCode1 before
    // any test starts.
    if (qEnvironmentVariableIsSet(kChildMode))
        return runChild(argc, argv);
    QApplication application(argc, argv);
    TestTessarinDesktopApp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestTessarinDesktopApp.moc"
