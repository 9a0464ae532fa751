/*
 * Runs the event viewer inside a signed-in client against a test server, and does nothing when no
 * server is configured. initTestCase builds the safe once with one account; before each test, init
 * empties the event table and signs in afresh, and cleanup ends the session. The tests find the
 * viewer among the visible top-level windows, name entries by name and action, and use QPointer to
 * see a window go away.
 */
#include "../app/AppTestSupport.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/BasicProgressBar.h"
#include "workspace/EventLogModel.h"
#include "workspace/EventViewerDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

// The View menu's Event Viewer in a signed-in client: it shows the process's
// audit trail, reads the server's table again on Reload, stays one window and
// closes with a lock.
namespace {

// The master password, user and password that the test safe is built with and the session signs in
// with.
const std::string kMaster = "Events master 2024";
const std::string kUser = "evuser";
const std::string kPassword = "Ev-Pass-2024";

using Command = CTessarinDesktopView::Command;

// Returns the first visible viewer among the top-level windows, or null when none is shown.
CEventViewerDlg* OpenViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<CEventViewerDlg*>(window); viewer && viewer->isVisible())
            return viewer;
    }
    return nullptr;
}

QStringList Names(const CEventLogFilter& shown)
{
    QStringList names;
    for (int row = 0; row < shown.rowCount(); ++row)
        names << QString::fromStdString(shown.EventAt(row).GetName() + "/" + shown.EventAt(row).GetAction());
    return names;
}

} // namespace

class TestEventViewerCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    std::unique_ptr<TestSafe> m_safe;
    std::unique_ptr<SignedInSession> m_session;

    CTessarinDesktopView& View() { return m_session->View(); }

private slots:
    void initTestCase()
    {
        UsePrivateSettings(m_settings);
        // Without a server nothing is built, and the server check in init stops each test.
        if (!TestServer::IsConfigured())
            return;
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
        m_safe->AddGroup("Alpha");
        m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
        m_safe->Exec("UPDATE APPPREFTABLE SET AUTOLOCK = 0");
    }

    void init()
    {
        TESSARIN_REQUIRE_SERVER();
        // The table is emptied before signing in, so the viewer starts with only what this session
        // writes.
        m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
        m_session = std::make_unique<SignedInSession>(kUser, kPassword, kMaster);
        QVERIFY(m_session->Started());
    }

    // Ending the session after each test lets init sign in again from a clean state.
    void cleanup() { m_session.reset(); }

    void opensFromTheViewMenuOnce()
    {
        QAction* entry = nullptr;
        for (QAction* menu : m_session->App().GetMainFrame()->menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction* action : menu->menu()->actions()) {
                // The texts include their mnemonics, and the action must sit under View.
                if (action->text() == QLatin1String("Event Vie&wer")
                    && menu->text() == QLatin1String("&View"))
                    entry = action;
            }
        }
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        entry->trigger();
        QPointer<CEventViewerDlg> viewer = OpenViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Event Viewer"));
        QVERIFY(!viewer->isModal()); // the workspace stays usable beside it
        // A second trigger shows the same window again instead of opening a new one.
        entry->trigger();
        QCOMPARE(OpenViewer(), viewer.data());
        // Every viewer among the top-level windows is counted, hidden or not, so a hidden second
        // copy also fails.
        int viewers = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            viewers += qobject_cast<CEventViewerDlg*>(window) != nullptr;
        QCOMPARE(viewers, 1);
    }

    void reloadReadsTheSharedTable()
    {
        View().RunCommand(Command::EventViewer);
        CEventViewerDlg* viewer = OpenViewer();
        QVERIFY(viewer);
        QVERIFY(!Names(*viewer->Shown()).contains(QStringLiteral("Add group/Group added")));
        // Another client, on another computer, adds a group meanwhile.
        m_safe->Exec("INSERT INTO EVENTLOGGERTABLE VALUES('Add group', 'Group added', 'Beta', "
                     "'2026-12-13 09:30:00', 'carol', 'carol-laptop')");
        // The count is taken after the insert, so it includes the other client's entry.
        const int before = int(m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"));
        viewer->Reload();
        // Reload runs behind the progress bar, and QTRY waits for the bar to stop.
        QTRY_VERIFY(!CBasicProgressBar::IsRunning());
        QVERIFY(Names(*viewer->Shown()).contains(QStringLiteral("Add group/Group added")));
        // With no filter set, the viewer shows every row in the table.
        QCOMPARE(viewer->Shown()->rowCount(), before);
        // Reading is all it does.
        QCOMPARE(int(m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE")), before);
    }

    void lockClosesIt()
    {
        View().RunCommand(Command::EventViewer);
        QPointer<CEventViewerDlg> viewer = OpenViewer();
        QVERIFY(viewer);
        // The lock closes the viewer; QTRY waits because the QPointer clears only once the window
        // is deleted.
        View().LockApplication();
        QTRY_VERIFY(!viewer);
    }
};

QTEST_MAIN(TestEventViewerCommand)
#include "TestEventViewerCommand.moc"
