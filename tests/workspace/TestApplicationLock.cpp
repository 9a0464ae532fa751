/*
 * Tests locking a signed-in client on the test server. initTestCase points the session and system
 * D-Bus at a private bus and, when a server is configured, creates a safe with one group, one
 * account and one record. init then resets auto-lock, clipboard and log settings before each test.
 * Each test signs in with SignIn, triggers the lock through a command, the lock timer, input
 * events or a screen saver signal, and answers the unlock prompt with PromptAnswer. Results are
 * read from the view's lock state, the cover widgets, lock rows in the event log table and exit
 * codes caught by ScopedExits.
 */
#include "../app/AppTestSupport.h"
#include "PrivateBus.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/GetPasswordDlg.h"
#include "app/MainFrame.h"
#include "model/ItemLists.h"
#include "platform/AppStyle.h"
#include "platform/ClipboardKeeper.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/ApplicationLock.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

// Locking the signed-in client on the test server: one group with one record,
// an account with a password (and one without, made by blanking it).
namespace {

const std::string kMaster = "Lock master 2024";
const std::string kUser = "lkuser";
const std::string kPassword = "Lk-Pass-2024";
// Identifier of the record type given to the test record.
constexpr const char* kWeb = "0000000000000012";

using Cause = CApplicationLock::Cause;
using Command = CTessarinDesktopView::Command;

// Answers the unlock prompt whenever it comes up while this lives.
class PromptAnswer
{
public:
    // password empty: Quit
    explicit PromptAnswer(QString password)
    {
        // Polling every 20 ms works while the prompt is modal, since the timer keeps firing inside
        // the dialog's own event loop.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, password] {
            // Only a visible unlock prompt counts; other modal dialogs, such as the record editor,
            // are left alone.
            auto* dialog = qobject_cast<CGetPasswordDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Counted once per tick that finds the prompt visible, so a prompt that stayed up
            // after the click would be counted again.
            ++m_shown;
            if (password.isEmpty()) {
                // An empty password presses Quit; the tests expect exit code 1 from that.
                dialog->findChild<QPushButton*>(QStringLiteral("quitButton"))->click();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        // Starts at once, so any prompt shown while this object lives gets answered.
        m_timer.start();
    }

    int Shown() const { return m_shown; }

private:
    QTimer m_timer;
    int m_shown = 0;
};

} // namespace

class TestApplicationLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Stays null when no test server is configured; init then skips every test.
    std::unique_ptr<TestSafe> m_safe;
    std::unique_ptr<PrivateBus> m_bus;
    // The account's USERID, used to blank and later restore its password.
    std::string m_userId;

    int64_t LockEntries()
    {
        // Only this user's rows with the lock name and action are counted, so each lock taken adds
        // exactly one.
        return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Lock application' AND "
                                "ACTION = 'Application locked' AND USERNAME = ?",
                                { kUser });
    }

    // The workspace is covered: nothing of the safe shows, no command runs.
    static void VerifyCovered(SignedInSession& session, bool covered)
    {
        // Found by object name; exactly one of the two must be visible, and the menu bar and the
        // New Item action follow the workspace.
        QWidget* cover = session.View().findChild<QWidget*>(QStringLiteral("lockCover"));
        QWidget* workspace = session.View().findChild<QWidget*>(QStringLiteral("workspace"));
        QVERIFY(cover && workspace);
        QCOMPARE(cover->isVisible(), covered);
        QCOMPARE(workspace->isVisible(), !covered);
        QCOMPARE(session.App().GetMainFrame()->menuBar()->isEnabled(), !covered);
        QCOMPARE(session.View().GetAction(Command::NewItem)->isEnabled(), !covered);
    }

    std::unique_ptr<SignedInSession> SignIn()
    {
        auto session = std::make_unique<SignedInSession>(kUser, kPassword, kMaster);
        // nullptr when InitInstance failed, so callers QVERIFY the result.
        if (!session->Started())
            return nullptr;
        // The window is shown so the visibility checks on its children mean something.
        session->App().GetMainFrame()->show();
        return session;
    }

private slots:
    void initTestCase();
    void init();

    void userWithoutPasswordHasNoTimerAndIsTold();
    void timerFollowsTheSettings_data();
    void timerFollowsTheSettings();
    void inputRestartsTheTimer_data();
    void inputRestartsTheTimer();
    void lockClosesEditorAndQuitEndsTheProcess();
    void rightPasswordUnlocksAndReloads();
    void timerLocks();
    void desktopScreenLockLocks();
    void screenLockIgnoredWhenTurnedOff();
    void screenshots();
};

void TestApplicationLock::initTestCase()
{
    // Settings go to a temporary folder, so values like "Lock On Screen Lock" never reach the
    // user's own.
    UsePrivateSettings(m_settings);
    // The desktop's session bus is the test's own, before anything asks for it.
    m_bus = std::make_unique<PrivateBus>();
    // Only when the private bus started; otherwise the environment stays as it is and
    // desktopScreenLockLocks skips.
    if (m_bus->IsRunning()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->Address().toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus->Address().toUtf8());
    }
    // Without a server only the bus is prepared.
    if (!TestServer::IsConfigured())
        return;
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    const std::string group = m_safe->AddGroup("Alpha");
    m_userId = m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
    // One sign-in here so the CDatabaseObj below can load the safe and write the record; 0 is
    // success, as in SignedInSession's handler.
    QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
    CDatabaseObj database;
    QCOMPARE(database.LoadDatabase(), 0);
    CRecord record;
    record.SetUID(GenerateUID());
    record.SetType(database.GetTypes().FindType(CUID::FromString(kWeb)));
    record.SetGroupUID(CUID::FromString(group));
    // Field 0 is the name Select looks for; field 2 is what CopyField(2) puts on the clipboard.
    record.SetFieldText(0, "Zeta Web");
    record.SetFieldText(2, "s3cret!");
    QVERIFY(database.GetItemWriter().AddRecord(record));
}

void TestApplicationLock::init()
{
    TESSARIN_REQUIRE_SERVER();
    // Every test starts with auto-lock on at 60 minutes and clipboard clearing off; tests change
    // these with their own UPDATE before signing in.
    m_safe->Exec("UPDATE APPPREFTABLE SET AUTOLOCK = 1, SLEEPMINUTES = 60, MAXSLEEPMINUTES = 60, "
                 "CLEARCLIPBOARDONEXIT = 0, CLEARCLIPBOARDTIMER = 0");
    // Emptied so LockEntries counts only this test's locks.
    m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
    // Removing the value brings back the default, which desktopScreenLockLocks relies on to lock
    // when the screen locks.
    CRegistry().DeleteValue(QStringLiteral("Lock On Screen Lock"));
    // Cleared so the check after Quit sees only what this test copied.
    QApplication::clipboard()->clear();
}

void TestApplicationLock::userWithoutPasswordHasNoTimerAndIsTold()
{
    // The stored password is saved as hex before being blanked, so it can be restored byte for
    // byte.
    const auto rows = m_safe->QueryRows("SELECT HEX(PASSWORD) FROM USERTABLE WHERE USERID = ?", { m_userId });
    m_safe->Exec("UPDATE USERTABLE SET PASSWORD = '' WHERE USERID = '" + m_userId + "'");
    ScopedMessages messages;
    {
        // The inner block ends the session before the password is restored.
        auto session = SignIn();
        QVERIFY(session);
        // Auto-lock stays enabled in the settings, yet no timer runs for a user without a
        // password.
        QVERIFY(session->View().Lock().IsAutoLockEnabled());
        QVERIFY(!session->View().Lock().IsTimerRunning());
        session->View().RunCommand(Command::Lock);
        QCOMPARE(messages->Texts(), QStringList { "You need to set a password first." });
        QVERIFY(!session->View().IsLocked());
        // Nor do the timer or the desktop lock a session nobody could unlock.
        session->View().Lock().LockApplication(Cause::Timer);
        session->View().Lock().LockApplication(Cause::Desktop);
        QVERIFY(!session->View().IsLocked());
        // Only the command tells the user; the timer and desktop locks are refused silently.
        QCOMPARE(messages->Texts().size(), 1);
    }
    m_safe->Exec("UPDATE USERTABLE SET PASSWORD = UNHEX('" + rows.at(0).at(0) + "') WHERE USERID = '"
                 + m_userId + "'");
    QCOMPARE(LockEntries(), 0);
}

void TestApplicationLock::timerFollowsTheSettings_data()
{
    // autoLock, minutes and maximum are written to APPPREFTABLE; running and interval, in
    // milliseconds, are expected of the timer.
    QTest::addColumn<int>("autoLock");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval");
    QTest::newRow("on, 7 minutes") << 1 << 7 << 60 << true << 7 * 60000;
    QTest::newRow("off") << 0 << 7 << 60 << false << 0;
    // 90 minutes asked with a maximum of 30, so the timer runs 30 × 60000 = 1800000 ms.
    QTest::newRow("capped by the maximum") << 1 << 90 << 30 << true << 30 * 60000;
}

void TestApplicationLock::timerFollowsTheSettings()
{
    QFETCH(int, autoLock);
    QFETCH(int, minutes);
    QFETCH(int, maximum);
    QFETCH(bool, running);
    QFETCH(int, interval);
    m_safe->Exec("UPDATE APPPREFTABLE SET AUTOLOCK = " + std::to_string(autoLock) + ", SLEEPMINUTES = "
                 + std::to_string(minutes) + ", MAXSLEEPMINUTES = " + std::to_string(maximum));
    auto session = SignIn();
    QVERIFY(session);
    QCOMPARE(session->View().Lock().IsTimerRunning(), running);
    if (running)
        QCOMPARE(session->View().Lock().TimerInterval(), interval);
}

void TestApplicationLock::inputRestartsTheTimer_data()
{
    // input holds a QEvent type; a negative value marks a right-button press, undone by the sign
    // test and std::abs below.
    QTest::addColumn<int>("input");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("key press") << int(QEvent::KeyPress) << true;
    QTest::newRow("mouse move") << int(QEvent::MouseMove) << true;
    QTest::newRow("left button") << int(QEvent::MouseButtonPress) << true;
    QTest::newRow("right button") << -int(QEvent::MouseButtonPress) << false;
}

void TestApplicationLock::inputRestartsTheTimer()
{
    QFETCH(int, input);
    QFETCH(bool, restarts);
    auto session = SignIn();
    QVERIFY(session);
    auto* timer = session->View().Lock().findChild<QTimer*>(QStringLiteral("lockTimer"));
    QVERIFY(timer && timer->isActive());
    // Waits until more than 20 ms have gone by, so a restart shows as a larger remaining time.
    QTRY_VERIFY(timer->remainingTime() < timer->interval() - 20);
    const int before = timer->remainingTime();

    // Mouse events go to the list's viewport; the key press goes to the list itself.
    QWidget* target = session->View().ListView()->viewport();
    const QPointF at(5, 5);
    if (input == int(QEvent::KeyPress)) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(session->View().ListView(), &key);
    } else {
        const Qt::MouseButton button = input == int(QEvent::MouseMove) ? Qt::NoButton
            : input > 0                                                ? Qt::LeftButton
                                                                       : Qt::RightButton;
        QMouseEvent mouse(QEvent::Type(std::abs(input)), at, target->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &mouse);
    }
    // A greater remaining time means restarted; the right button must not restart the timer.
    if (restarts)
        QVERIFY(timer->remainingTime() > before);
    else
        QVERIFY(timer->remainingTime() <= before);
}

void TestApplicationLock::lockClosesEditorAndQuitEndsTheProcess()
{
    // Clipboard clearing on exit is turned on, so after Quit the copied secret must be gone.
    m_safe->Exec("UPDATE APPPREFTABLE SET CLEARCLIPBOARDONEXIT = 1");
    auto session = SignIn();
    QVERIFY(session);
    QVERIFY(session->Select("Zeta Web"));
    session->View().CopyField(2);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("s3cret!"));

    // The lock comes while the record editor is open: the editor is cancelled,
    // and the prompt waits until the editor's caller is done with it.
    int editorResult = -1;
    bool promptedInsideEditor = false;
    QTimer watch;
    watch.setInterval(20);
    // Waits for the record editor to be up, then locks from inside the editor's event loop.
    connect(&watch, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<CDetailViewDlg*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible())
            return;
        watch.stop();
        connect(editor, &QDialog::finished, [&](int result) { editorResult = result; });
        session->View().Lock().LockApplication(Cause::Timer);
        // Notes whether the prompt came up at once inside the editor; the test requires that it
        // did not.
        promptedInsideEditor = qobject_cast<CGetPasswordDlg*>(QApplication::activeModalWidget()) != nullptr;
    });
    watch.start();
    // Returns only when the editor has closed, so editorResult is set by then.
    session->View().RunCommand(Command::EditItem);
    // The lock cancels the editor, so finished reports Rejected.
    QCOMPARE(editorResult, int(QDialog::Rejected));
    QVERIFY(!promptedInsideEditor);

    QVERIFY(session->View().IsLocked());
    VerifyCovered(*session, true);
    // Locking clears the selection and the detail view and stops the timer.
    QVERIFY(session->View().GetSelectedRecords().empty());
    QCOMPARE(session->View().DetailView()->GetRecord(), nullptr);
    QVERIFY(!session->View().Lock().IsTimerRunning());
    QCOMPARE(LockEntries(), 1);

    ScopedExits exits;
    PromptAnswer quit({});
    // The prompt comes after the editor closed; Quit ends with exit code 1, which ScopedExits
    // records.
    QTRY_COMPARE(exits.Codes(), std::vector<int> { 1 });
    QCOMPARE(quit.Shown(), 1);
    QVERIFY(QApplication::clipboard()->text().isEmpty());
    // Quitting adds no second log entry.
    QCOMPARE(LockEntries(), 1);
}

void TestApplicationLock::rightPasswordUnlocksAndReloads()
{
    auto session = SignIn();
    QVERIFY(session);
    QSignalSpy reloaded(&session->App(), &CTessarinDesktopApp::DatabaseReloaded);
    session->View().RunCommand(Command::Lock);
    QVERIFY(session->View().IsLocked());
    // Locked, the commands refuse and the lock is not taken twice.
    session->View().RunCommand(Command::Lock);
    QCOMPARE(LockEntries(), 1);

    ScopedExits exits;
    PromptAnswer unlock(QString::fromStdString(kPassword));
    QTRY_VERIFY(!session->View().IsLocked());
    // Unlocking reloads the database exactly once, and the record is back afterwards.
    QTRY_COMPARE(reloaded.count(), 1);
    QVERIFY(exits.Codes().empty());
    VerifyCovered(*session, false);
    QVERIFY(session->View().Lock().IsTimerRunning());
    QVERIFY(session->LiveRecord("Zeta Web"));
}

void TestApplicationLock::timerLocks()
{
    auto session = SignIn();
    QVERIFY(session);
    PromptAnswer unlock(QString::fromStdString(kPassword));
    auto* timer = session->View().Lock().findChild<QTimer*>(QStringLiteral("lockTimer"));
    QVERIFY(timer);
    // Restarted at 1 ms so it fires at once instead of after the whole interval.
    timer->start(1); // the minutes gone by
    QTRY_COMPARE(unlock.Shown(), 1);
    QTRY_VERIFY(!session->View().IsLocked());
}

void TestApplicationLock::desktopScreenLockLocks()
{
    // Skipped when the private bus is not running or the session bus is unreachable.
    if (!m_bus->IsRunning() || !QDBusConnection::sessionBus().isConnected())
        QSKIP("no private session bus");
    auto session = SignIn();
    QVERIFY(session);
    QVERIFY(session->View().Lock().LocksOnScreenLock());
    // A separate connection owns the screen saver service name, and the signal is sent from it.
    QDBusConnection screenSaver = m_bus->Connect(QStringLiteral("screen saver"));
    QVERIFY(screenSaver.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    PromptAnswer unlock(QString::fromStdString(kPassword));
    // ActiveChanged with true is the screen saver turning on, which the lock treats as a desktop
    // lock.
    QDBusMessage active = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    active << true;
    QVERIFY(screenSaver.send(active));
    QTRY_COMPARE(unlock.Shown(), 1);
    QTRY_VERIFY(!session->View().IsLocked());
    // One log entry per lock, whatever the cause.
    QCOMPARE(LockEntries(), 1);
    // Drops the bus connections so later tests start without them.
    m_bus->DisconnectAll();
}

void TestApplicationLock::screenLockIgnoredWhenTurnedOff()
{
    // "0" turns locking on screen lock off; it is read when signing in.
    CRegistry().WriteString(QStringLiteral("Lock On Screen Lock"), QStringLiteral("0"));
    auto session = SignIn();
    QVERIFY(session);
    QVERIFY(!session->View().Lock().LocksOnScreenLock());
}

// Not a check: with TESSARIN_SCREENSHOT_DIR set, the locked window and the tray
// menu are saved for people to look at (under xvfb-run with QT_QPA_PLATFORM=xcb
// to see the desktop's fonts).
void TestApplicationLock::screenshots()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the locked window");
    // Applies the application style so the pictures look as the application does.
    ApplyApplicationStyle(*qApp);
    auto session = SignIn();
    QVERIFY(session);
    CMainFrame& frame = *session->App().GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(session->Select("Zeta Web"));
    // Taken while the unlock prompt is up, which then gets the password.
    bool saved = false;
    QTimer shooter;
    shooter.setInterval(50);
    connect(&shooter, &QTimer::timeout, [&] {
        auto* prompt = qobject_cast<CGetPasswordDlg*>(QApplication::activeModalWidget());
        if (!prompt || !prompt->isVisible())
            return;
        shooter.stop();
        // Gives the prompt time to paint before it is grabbed.
        QTest::qWait(200);
        saved = frame.grab().save(folder + QStringLiteral("/locked.png"))
            && prompt->grab().save(folder + QStringLiteral("/unlock.png"));
        prompt->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
            ->setText(QString::fromStdString(kPassword));
        prompt->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    shooter.start();
    // Blocks while the prompt is up; the shooter saves both pictures and then answers with the
    // password.
    session->View().RunCommand(Command::Lock);
    QTRY_VERIFY(!session->View().IsLocked());
    QVERIFY(saved);
    // The tray menu is popped up at a point inside the window so it can be grabbed and saved.
    frame.TrayMenu()->popup(frame.mapToGlobal(QPoint(200, 200)));
    QVERIFY(QTest::qWaitForWindowExposed(frame.TrayMenu()));
    QTest::qWait(100);
    QVERIFY(frame.TrayMenu()->grab().save(folder + QStringLiteral("/tray-menu.png")));
    frame.TrayMenu()->close();
}

// Creates the application object and runs each private slot; the moc include is needed for the
// Q_OBJECT class defined in this file.
QTEST_MAIN(TestApplicationLock)
#include "TestApplicationLock.moc"
