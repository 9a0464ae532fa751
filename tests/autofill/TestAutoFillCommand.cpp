/*
 * Drives the Auto Fill command through a signed-in main view. It checks when the command is
 * offered, where it appears, what it posts to the local web server, and how locking or closing the
 * workspace ends running fills. initTestCase builds one shared safe with its three records; every
 * test then starts a fresh SignedInSession through StartSession, which first writes the
 * auto-submit preference into the safe. init skips each test when no test server is configured.
 * cleanup deletes any browser window left open before ending the session, so each test starts with
 * no browser and no session.
 */
#include "../app/AppTestSupport.h"
#include "../workspace/SignedInSession.h"
#include "LocalWebServer.h"
#include "TestServer.h"
#include "app/GetPasswordDlg.h"
#include "autofill/AutoFill.h"
#include "autofill/AutoFillBrowser.h"
#include "model/ItemLists.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolBar>
#include <QWebEnginePage>

// The Auto Fill command of the main view and the editor's "Autofill..." on the
// test server, filling pages of the suite's own web server:
//   Alpha: Bank (Web Login: ann / pw-1, loginform.html)
//          Library (Web Login, another address)
//          Savings (Bank Account)
namespace {

const std::string kMaster = "Autofill master 2024";
const std::string kUser = "afuser";
const std::string kPassword = "Af-Pass-2024";
constexpr const char* kWeb = "0000000000000012";
constexpr const char* kBankAccount = "0000000000000011";

using Command = CTessarinDesktopView::Command;

// Returns the first action whose text matches exactly, mnemonic ampersands included, or nullptr.
QAction* Entry(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Collects browsers from all top-level widgets, so tests count the windows opened by a fill
// whichever code path made them.
std::vector<CAutoFillBrowser*> Browsers()
{
    std::vector<CAutoFillBrowser*> browsers;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* browser = qobject_cast<CAutoFillBrowser*>(window))
            browsers.push_back(browser);
    }
    return browsers;
}

// Whether the window system blocked or unblocked input to the window: a
// window blocked by a modal dialog is unblocked when the dialog closes.
class BlockWatch : public QObject
{
public:
    // Set when either event arrives and never cleared, so it records whether any block or unblock
    // happened while the filter was installed.
    bool changed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
            changed = true;
        // Returning false lets every event reach the window as usual; the filter only watches.
        return false;
    }
};

} // namespace

class TestAutoFillCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    LocalWebServer m_web { QStringLiteral(TESSARIN_TEST_PAGES) };
    std::unique_ptr<TestSafe> m_safe;
    std::unique_ptr<SignedInSession> m_session;
    std::unique_ptr<ScopedMessages> m_messages;

    CTessarinDesktopView& View() { return m_session->View(); }
    void StartSession(bool autoSubmit);

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void availableForWebLogInsOnly_data();
    void availableForWebLogInsOnly();
    void reachableFromMenusButtonAndContextMenu();
    void fillsTheSelectedRecord_data();
    void fillsTheSelectedRecord();
    void editorFillsWhatItShows();
    void lockingAbandonsAWaitingFill();
    void closingTheWorkspaceClosesTheBrowsers();
};

void TestAutoFillCommand::initTestCase()
{
    UsePrivateSettings(m_settings);
    QVERIFY(m_web.Listen());
    // Without a test server, setup stops here; init then skips every test, so none touches the
    // missing safe.
    if (!TestServer::IsConfigured())
        return;
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    const std::string group = m_safe->AddGroup("Alpha");
    m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
    // Signs in once so the shared database object below can load; the test expects 0.
    QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
    CDatabaseObj database;
    QCOMPARE(database.LoadDatabase(), 0);
    struct Row
    {
        const char* type;
        const char* name;
        const char* user;
        const char* password;
        std::string address;
    };
    // Field order is name, user, password, address; field 2 is read back as the password later.
    // Library points at a path that never answers, and Savings has another type and no address.
    const Row rows[] = {
        { kWeb, "Bank", "ann", "pw-1", m_web.Url(QStringLiteral("loginform.html")).toString().toStdString() },
        { kWeb, "Library", "bob", "pw-2", m_web.Url(QStringLiteral("hang")).toString().toStdString() },
        { kBankAccount, "Savings", "4111", "1234", "" },
    };
    for (const Row& row : rows) {
        // Each record needs its type object from the loaded database, looked up by the id string;
        // a missing type stops setup.
        const CTypeItem* type = database.GetTypes().FindType(CUID::FromString(row.type));
        QVERIFY(type);
        CRecord record;
        record.SetUID(GenerateUID());
        record.SetType(type);
        record.SetGroupUID(CUID::FromString(group));
        record.SetFieldText(0, row.name);
        record.SetFieldText(1, row.user);
        record.SetFieldText(2, row.password);
        record.SetFieldText(3, row.address);
        QVERIFY(database.GetItemWriter().AddRecord(record));
    }
}

void TestAutoFillCommand::StartSession(bool autoSubmit)
{
    // Preferences go straight into the safe before the session is created, so the new session
    // reads them when it signs in; AUTOSUBMIT decides whether a filled form is also sent.
    m_safe->Exec(std::string("UPDATE APPPREFTABLE SET AUTOLOCK = 0, AUTOSUBMIT = ")
                 + (autoSubmit ? "1" : "0"));
    m_session = std::make_unique<SignedInSession>(kUser, kPassword, kMaster);
    QVERIFY(m_session->Started());
}

void TestAutoFillCommand::init()
{
    TESSARIN_REQUIRE_SERVER();
    m_messages = std::make_unique<ScopedMessages>();
    // Forgets posts from earlier tests so each test counts only its own.
    m_web.ClearPosts();
}

void TestAutoFillCommand::cleanup()
{
    // Browsers go before the session, so none outlives the workspace it came from and the next
    // test's Browsers() starts empty.
    for (CAutoFillBrowser* browser : Browsers())
        delete browser;
    m_session.reset();
    m_messages.reset();
}

void TestAutoFillCommand::availableForWebLogInsOnly_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("available");

    QTest::newRow("a web log-in") << QStringList { "Bank" } << true;
    QTest::newRow("another type") << QStringList { "Savings" } << false;
    QTest::newRow("nothing") << QStringList {} << false;
    QTest::newRow("two web log-ins") << QStringList { "Bank", "Library" } << false;
}

void TestAutoFillCommand::availableForWebLogInsOnly()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, available);
    StartSession(false);
    // The list presentation gives a table whose rows can be selected directly.
    View().SetPresentation(CTessarinDesktopView::List);
    for (const QString& name : selected) {
        CRecord* record = m_session->Record(name.toStdString());
        QVERIFY(record);
        // Shows each record's group so its row exists in the list model before it is selected;
        // with nothing to select, the loop does nothing.
        View().ChooseGroup(record->GetGroupUID());
    }
    QTableView* list = View().ListView();
    // Clears any default selection so exactly the listed rows end up selected.
    list->clearSelection();
    for (const QString& name : selected) {
        const int row = View().ListModel()->RowOf(m_session->Record(name.toStdString()));
        QVERIFY(row >= 0);
        list->selectionModel()->select(View().ListModel()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // In these rows, only a single web log-in enables the command; two web log-ins, another type
    // or no selection leave it disabled, in the action and in the context menu alike.
    QCOMPARE(View().GetAction(Command::AutoFill)->isEnabled(), available);
    auto menu = View().CreateContextMenu();
    QAction* entry = Entry(*menu, QStringLiteral("Auto Fill"));
    QVERIFY(entry);
    QCOMPARE(entry->isEnabled(), available);

    // Running the command while it is disabled must open no browser; when it is enabled it opens
    // exactly one.
    View().RunCommand(Command::AutoFill);
    QCOMPARE(Browsers().size(), std::size_t(available ? 1 : 0));
}

void TestAutoFillCommand::reachableFromMenusButtonAndContextMenu()
{
    StartSession(false);
    QAction* command = View().GetAction(Command::AutoFill);
    QVERIFY(View().ToolBar()->actions().contains(command));
    QCOMPARE(command->toolTip(), QStringLiteral("Auto Fill"));
    QMenu* item = nullptr;
    for (QAction* menu : m_session->App().GetMainFrame()->menuBar()->actions()) {
        // Matches the menu title together with its mnemonic ampersand.
        if (menu->menu() && menu->text() == QStringLiteral("&Item"))
            item = menu->menu();
    }
    QVERIFY(item);
    QVERIFY(item->actions().contains(command));
}

void TestAutoFillCommand::fillsTheSelectedRecord_data()
{
    QTest::addColumn<bool>("autoSubmit");
    QTest::newRow("auto-submit") << true;
    QTest::newRow("fill only") << false;
}

void TestAutoFillCommand::fillsTheSelectedRecord()
{
    QFETCH(bool, autoSubmit);
    StartSession(autoSubmit);
    QVERIFY(m_session->Select("Bank"));
    View().RunCommand(Command::AutoFill);
    QCOMPARE(Browsers().size(), std::size_t(1));
    CAutoFillBrowser* browser = Browsers().front();
    if (autoSubmit) {
        // With auto-submit, the form reaches the server as one post carrying the record's user and
        // password under the page's field names.
        QTRY_COMPARE_WITH_TIMEOUT(m_web.Posts().size(), std::size_t(1), 20000);
        QCOMPARE(m_web.Posts().front().fields.value(QStringLiteral("login")), QStringLiteral("ann"));
        QCOMPARE(m_web.Posts().front().fields.value(QStringLiteral("pwd")), QStringLiteral("pw-1"));
    } else {
        std::optional<QString> values;
        // Without auto-submit, the page is loaded and filled but never sent; first wait for the
        // log-in page's title.
        QTRY_VERIFY_WITH_TIMEOUT(browser->Page()->title() == QStringLiteral("Log in"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // runJavaScript answers asynchronously, so each outer try asks for the password
                // box's value and waits up to 2 seconds for the callback. The outer loop retries
                // for up to 20 seconds until the box holds the stored password.
                browser->Page()->runJavaScript(QStringLiteral("document.getElementById('p').value"),
                                               [&values](const QVariant& v) { values = v.toString(); });
                return QTest::qWaitFor([&] { return values.has_value(); }, 2000) && *values == "pw-1";
            }(),
            20000);
        QSignalSpy loads(browser->Page(), &QWebEnginePage::loadStarted);
        // No new load within half a second, and no post, shows the form was not submitted.
        QVERIFY(!loads.wait(500));
        QVERIFY(m_web.Posts().empty());
    }
    // Neither mode shows any message.
    QVERIFY((*m_messages)->Texts().isEmpty());
}

void TestAutoFillCommand::editorFillsWhatItShows()
{
    StartSession(true);
    QVERIFY(m_session->Select("Bank"));
    BlockWatch watch;
    bool clicked = false;
    // The handler runs while the editor is modal, inside RunCommand below, so the fill happens
    // with the editor still open.
    WhenModal<CDetailViewDlg>([&](CDetailViewDlg* editor) {
        // Text typed into the editor but not saved; the post must carry it instead of the stored
        // password.
        editor->findChild<QLineEdit*>(QStringLiteral("valueBox3"))
            ->setText(QStringLiteral("typed-not-saved"));
        QVERIFY(editor->findChild<QPushButton*>(QStringLiteral("autofillButton"))->isEnabled());
        editor->findChild<QPushButton*>(QStringLiteral("autofillButton"))->click();
        clicked = true;
        QCOMPARE(Browsers().size(), std::size_t(1));
        // The watch goes on once the browser exists, to see whether the editor's modality ever
        // blocks or unblocks it.
        Browsers().front()->installEventFilter(&watch);
        // The page is filled and posted while the editor stays open.
        QTRY_COMPARE_WITH_TIMEOUT(m_web.Posts().size(), std::size_t(1), 20000);
        QCOMPARE(m_web.Posts().front().fields.value(QStringLiteral("pwd")),
                 QStringLiteral("typed-not-saved"));
        // Rejecting discards the typed text, so the stored password stays pw-1 as checked below.
        editor->reject();
    });
    View().RunCommand(Command::EditItem);
    QVERIFY(clicked);
    // The editor blocks the main window only, not the browser it opened.
    QVERIFY(!watch.changed);
    QCOMPARE(m_session->Record("Bank")->GetFieldText(2), std::string("pw-1"));
}

void TestAutoFillCommand::lockingAbandonsAWaitingFill()
{
    StartSession(true);
    QVERIFY(m_session->Select("Library")); // its page never answers
    View().RunCommand(Command::AutoFill);
    QCOMPARE(Browsers().size(), std::size_t(1));
    // Waits until the server holds the browser's request open, so the fill is really waiting when
    // the lock comes.
    QTRY_VERIFY(m_web.HangingRequests() > 0);
    QCOMPARE(CAutoFill::RunningCount(), std::size_t(1));
    ScopedExits exits;
    // Rejecting the password prompt shown on lock is expected to end in exactly one recorded exit
    // code.
    WhenModal<CGetPasswordDlg>([](CGetPasswordDlg* prompt) { prompt->reject(); });
    View().LockApplication();
    QVERIFY(View().IsLocked());
    // The fill was given up at once and without a message: no time limit is
    // left to show one later.
    QCOMPARE(CAutoFill::RunningCount(), std::size_t(0));
    QTRY_COMPARE(exits.Codes().size(), std::size_t(1));
    QVERIFY((*m_messages)->Texts().isEmpty());
    // The browser window itself stays open; only the fill was dropped.
    QCOMPARE(Browsers().size(), std::size_t(1));
}

void TestAutoFillCommand::closingTheWorkspaceClosesTheBrowsers()
{
    StartSession(false);
    // Bank's fill can finish but Library's keeps waiting, so at least one fill is still running
    // when the workspace closes.
    for (const char* name : { "Bank", "Library" }) {
        QVERIFY(m_session->Select(name));
        View().RunCommand(Command::AutoFill);
    }
    QCOMPARE(Browsers().size(), std::size_t(2));
    QCOMPARE(CAutoFill::RunningCount() > 0, true); // Library's page never answers
    // Closing ends every running fill at once; the windows may go later, hence the retrying check
    // below.
    m_session->Close();
    QCOMPARE(CAutoFill::RunningCount(), std::size_t(0));
    // No window is left to keep the process alive without its workspace.
    QTRY_VERIFY(Browsers().empty());
    QVERIFY((*m_messages)->Texts().isEmpty());
}

QTEST_MAIN(TestAutoFillCommand)
#include "TestAutoFillCommand.moc"
