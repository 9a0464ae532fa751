/*
 * Signs a user in to a safe on the test server and checks how the main window minimises: hidden
 * behind a tray icon, or left on the task bar, depending on the stored preference and on whether
 * the desktop offers a tray. Each test that needs a particular answer replaces CMainFrame's
 * tray-availability check, and cleanup resets it so no forced answer carries into the next test.
 * Two helpers read the tray menu by its entries' texts. The last test swaps the view's command
 * handlers for counters to see which command each tray entry runs. Before each test, init asks for
 * the server through TESSARIN_REQUIRE_SERVER.
 */
#include "../workspace/SignedInSession.h"
#include "AppTestSupport.h"
#include "TestServer.h"
#include "app/MainFrame.h"
#include "workspace/TessarinDesktopView.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// The main window's tray behaviour, signed in to the test server.
namespace {

const std::string kMaster = "Frame master 2024";
const std::string kUser = "fruser";
const std::string kPassword = "Fr-Pass-2024";

// Lists the menu's entry texts in order and leaves separators out, so a comparison sees only
// entries a person can pick.
QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Returns the first action whose text matches exactly, or nullptr when none does.
QAction* Entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    std::unique_ptr<TestSafe> m_safe;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void minimising_data();
    void minimising();
    void trayMenu();
    void trayAddAndPreferenceRunTheirCommands();
};

void TestMainFrame::initTestCase()
{
    // Settings are pointed at the temporary folder first, before the server check can end this
    // early.
    UsePrivateSettings(m_settings);
    if (!TestServer::IsConfigured())
        return;
    // The safe, a group and the account are made only when a server is configured; without one
    // m_safe stays null, which is why init asks for the server before any test touches it.
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    m_safe->AddGroup("Alpha");
    m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
}

void TestMainFrame::init()
{
    TESSARIN_REQUIRE_SERVER();
}

void TestMainFrame::cleanup()
{
    // An empty function puts back CMainFrame's own tray check.
    CMainFrame::SetTrayAvailability({});
}

void TestMainFrame::minimising_data()
{
    QTest::addColumn<int>("toTray");
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("hidden");
    // Only the row with the preference on and a tray present expects the window hidden; the last
    // row shows that the preference alone is not enough.
    QTest::newRow("to the tray") << 1 << true << true;
    QTest::newRow("to the task bar") << 0 << true << false;
    QTest::newRow("desktop without a tray") << 1 << false << false;
}

void TestMainFrame::minimising()
{
    QFETCH(int, toTray);
    QFETCH(bool, trayAvailable);
    QFETCH(bool, hidden);
    // The preference is written straight into the safe's table before the session starts, so the
    // frame reads it when signing in.
    m_safe->Exec("UPDATE APPPREFTABLE SET MINIMISETOSYSTRAY = " + std::to_string(toTray));
    CMainFrame::SetTrayAvailability([trayAvailable] { return trayAvailable; });
    SignedInSession session(kUser, kPassword, kMaster);
    QVERIFY(session.Started());
    CMainFrame& frame = *session.App().GetMainFrame();
    frame.show();
    QCOMPARE(frame.MinimisesToTray(), toTray == 1);
    frame.showMinimized();
    if (hidden) {
        // Polled with QTRY_VERIFY, since the window may still be visible right after showMinimized
        // returns.
        QTRY_VERIFY(!frame.isVisible());
        QVERIFY(frame.TrayIcon());
        QCOMPARE(frame.TrayIcon()->toolTip(), QStringLiteral("Tessarin Enterprise"));
        // A double click on the icon brings the window back and takes the icon away.
        emit frame.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(frame.isVisible());
        QVERIFY(!frame.isMinimized());
        QVERIFY(!frame.TrayIcon());
    } else {
        // Without hiding, the window stays minimised yet visible, and no tray icon is made at all.
        QVERIFY(frame.isMinimized());
        QVERIFY(frame.isVisible());
        QVERIFY(!frame.TrayIcon());
    }
}

void TestMainFrame::trayMenu()
{
    m_safe->Exec("UPDATE APPPREFTABLE SET MINIMISETOSYSTRAY = 1");
    CMainFrame::SetTrayAvailability([] { return true; });
    SignedInSession session(kUser, kPassword, kMaster);
    QVERIFY(session.Started());
    CMainFrame& frame = *session.App().GetMainFrame();
    // The menu exists before any minimise, with these entries in this order.
    QCOMPARE(Texts(*frame.TrayMenu()),
             (QStringList { QStringLiteral("Open"), QStringLiteral("Add"), QStringLiteral("Preference"),
                            QStringLiteral("Exit Tessarin") }));
    frame.show();
    frame.showMinimized();
    QTRY_VERIFY(!frame.isVisible());
    // The icon shown after minimising carries the same menu object that the frame hands out.
    QCOMPARE(frame.TrayIcon()->contextMenu(), frame.TrayMenu());
    Entry(*frame.TrayMenu(), QStringLiteral("Open"))->trigger();
    QVERIFY(frame.isVisible());
    QVERIFY(!frame.TrayIcon());
}

void TestMainFrame::trayAddAndPreferenceRunTheirCommands()
{
    SignedInSession session(kUser, kPassword, kMaster);
    QVERIFY(session.Started());
    CMainFrame& frame = *session.App().GetMainFrame();
    auto& view = static_cast<CTessarinDesktopView&>(*frame.GetView());
    int newItems = 0;
    int options = 0;
    // Replacing the view's handlers turns each command into a counter, so triggering an entry is
    // seen without opening any dialog.
    view.SetCommandHandler(CTessarinDesktopView::Command::NewItem, [&] { ++newItems; });
    view.SetCommandHandler(CTessarinDesktopView::Command::Options, [&] { ++options; });
    Entry(*frame.TrayMenu(), QStringLiteral("Add"))->trigger();
    QCOMPARE(newItems, 1);
    // After Add, the main window is expected to be shown.
    QVERIFY(frame.isVisible());
    Entry(*frame.TrayMenu(), QStringLiteral("Preference"))->trigger();
    QCOMPARE(options, 1);
}

QTEST_MAIN(TestMainFrame)
#include "TestMainFrame.moc"
