/*
 * Checks the main view's clipboard commands against a safe on the test server. It covers the
 * labels and shortcuts of the ten Copy Field entries and when each copy command is enabled. It
 * also checks that copies hold the unmasked value plus a password-manager hint, and covers the
 * detail pane's copy menu, Clear Clipboard and clearing on close. initTestCase builds one safe
 * with a group and two Web Login records, once for all slots. init requires the server, resets the
 * clipboard preferences and the clipboard, and starts a fresh signed-in session for each slot;
 * cleanup destroys it.
 */
#include "../app/AppTestSupport.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/MainFrame.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "platform/ClipboardKeeper.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

// The clipboard commands of the main view on the test server:
//   Alpha: Zeta Web (Web Login: name, user, password (masked), address, note)
//          Bare Web (Web Login: only its name)
namespace {

const std::string kMaster = "Clipboard master 2024";
const std::string kUser = "cbuser";
const std::string kPassword = "Cb-Pass-2024";
// UID of the Web Login record type, looked up in the loaded types.
constexpr const char* kWeb = "0000000000000012";

using Command = CTessarinDesktopView::Command;

// Relies on the Copy Field commands being consecutive in Command, so index 0 gives CopyField1 and
// index 9 the tenth.
Command CopyField(int index)
{
    return static_cast<Command>(static_cast<int>(Command::CopyField1) + index);
}

QString ClipboardText()
{
    return QApplication::clipboard()->text();
}

} // namespace

class TestClipboardCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Safe and account built once in initTestCase; kept so init and slots can change its
    // preferences with SQL.
    std::unique_ptr<TestSafe> m_safe;
    // Signed-in main window for the current slot, replaced by init and by
    // closingClearsOnlyWhenAsked.
    std::unique_ptr<SignedInSession> m_session;

    CTessarinDesktopView& View() { return m_session->View(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyEntriesNameTheLabels();
    void availability_data();
    void availability();
    void copiesAreUnmaskedAndSecret_data();
    void copiesAreUnmaskedAndSecret();
    void detailPaneCopiesTheKthFilledField();
    void clearClipboardAfterCopyAndClearing();
    void closingClearsOnlyWhenAsked_data();
    void closingClearsOnlyWhenAsked();
};

void TestClipboardCommands::initTestCase()
{
    // Settings go to a private temporary folder before anything reads them, even when no server is
    // configured.
    UsePrivateSettings(m_settings);
    if (!TestServer::IsConfigured())
        return;
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    const std::string group = m_safe->AddGroup("Alpha");
    // The account's group list names Alpha, the group both records are put in.
    m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
    // A shared sign-in lets the records be written through the program's own item writer.
    QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
    CDatabaseObj database;
    QCOMPARE(database.LoadDatabase(), 0);
    const CTypeItem* web = database.GetTypes().FindType(CUID::FromString(kWeb));
    QVERIFY(web);
    // Index 9 of the Web Login type is labelled Date Mod, which copyEntriesNameTheLabels relies on
    // for the tenth entry.
    QCOMPARE(web->GetFieldText(9), std::string("Date Mod"));
    // The full record fills fields 1 to 4 and the note; the bare one only its name, so
    // availability can tell filled fields from empty ones.
    for (const bool full : { true, false }) {
        CRecord record;
        record.SetUID(GenerateUID());
        record.SetType(web);
        record.SetGroupUID(CUID::FromString(group));
        record.SetFieldText(0, full ? "Zeta Web" : "Bare Web");
        if (full) {
            record.SetFieldText(1, "zeta-user");
            // The password holds quote and angle-bracket characters, so a copy that escaped or
            // stripped them would not match.
            record.SetFieldText(2, "s3cret!\"<b>");
            record.SetFieldText(3, "https://zeta.example");
            record.SetNote("call first");
        }
        QVERIFY(database.GetItemWriter().AddRecord(record));
    }
}

void TestClipboardCommands::init()
{
    TESSARIN_REQUIRE_SERVER();
    // Each slot starts with clear-on-exit, the clipboard timer and auto-lock set to 0, so nothing
    // clears the clipboard or locks the view mid-slot.
    m_safe->Exec("UPDATE APPPREFTABLE SET CLEARCLIPBOARDONEXIT = 0, CLEARCLIPBOARDTIMER = 0, AUTOLOCK = 0");
    // Emptied so text left by an earlier slot cannot pass a comparison.
    QApplication::clipboard()->clear();
    m_session = std::make_unique<SignedInSession>(kUser, kPassword, kMaster);
    QVERIFY(m_session->Started());
}

void TestClipboardCommands::cleanup()
{
    // Destroys the session so the next init starts from a closed window.
    m_session.reset();
}

void TestClipboardCommands::copyEntriesNameTheLabels()
{
    // Nothing selected: the menu's own texts.
    QCOMPARE(View().GetAction(CopyField(0))->text(), QStringLiteral("Copy Field 1"));
    QCOMPARE(View().GetAction(CopyField(1))->text(), QStringLiteral("Copy Custom 2"));
    QCOMPARE(View().GetAction(CopyField(9))->text(), QStringLiteral("Copy Custom 10"));

    // Once a Web Login record is selected, the entries take the type's field labels followed by an
    // ellipsis.
    CRecord* record = m_session->Select("Zeta Web");
    QVERIFY(record);
    const CTypeItem* web = m_session->Database().GetTypes().FindType(CUID::FromString(kWeb));
    for (int index = 0; index < 10; ++index) {
        QAction* action = View().GetAction(CopyField(index));
        QCOMPARE(action->text(), QStringLiteral("Copy %1...").arg(FromCp1252(web->GetFieldText(index))));
        // Shortcuts run Ctrl+1 to Ctrl+9 and the tenth wraps: (9 + 1) % 10 = 0, giving Ctrl+0.
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg((index + 1) % 10)));
    }
    QCOMPARE(View().GetAction(CopyField(9))->text(), QStringLiteral("Copy Date Mod..."));
    QCOMPARE(View().GetAction(Command::CopyGroup)->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    QCOMPARE(View().GetAction(Command::CopyNote)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(View().GetAction(Command::Lock)->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
}

void TestClipboardCommands::availability_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("field1");
    QTest::addColumn<bool>("field3");
    QTest::addColumn<bool>("field5");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("note");
    // With nothing selected, no copy command is enabled.
    QTest::newRow("none selected") << "" << false << false << false << false << false;
    // Zeta Web fills fields 1 and 3 but not 5 and has a note; Bare Web has only its name, so only
    // field 1 and the group are on.
    QTest::newRow("filled record") << "Zeta Web" << true << true << false << true << true;
    QTest::newRow("bare record") << "Bare Web" << true << false << false << true << false;
}

void TestClipboardCommands::availability()
{
    QFETCH(QString, record);
    QFETCH(bool, field1);
    QFETCH(bool, field3);
    QFETCH(bool, field5);
    QFETCH(bool, group);
    QFETCH(bool, note);
    // An empty name keeps the selection init left, which is none.
    if (!record.isEmpty())
        QVERIFY(m_session->Select(record.toStdString()));
    QCOMPARE(View().GetAction(CopyField(0))->isEnabled(), field1);
    QCOMPARE(View().GetAction(CopyField(2))->isEnabled(), field3);
    QCOMPARE(View().GetAction(CopyField(4))->isEnabled(), field5);
    QCOMPARE(View().GetAction(Command::CopyGroup)->isEnabled(), group);
    QCOMPARE(View().GetAction(Command::CopyNote)->isEnabled(), note);
}

void TestClipboardCommands::copiesAreUnmaskedAndSecret_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("copied");
    QTest::newRow("field 1") << int(CopyField(0)) << "Zeta Web";
    QTest::newRow("masked password") << int(CopyField(2)) << "s3cret!\"<b>";
    QTest::newRow("group") << int(Command::CopyGroup) << "Alpha";
    QTest::newRow("note") << int(Command::CopyNote) << "call first";
}

void TestClipboardCommands::copiesAreUnmaskedAndSecret()
{
    QFETCH(int, command);
    QFETCH(QString, copied);
    QVERIFY(m_session->Select("Zeta Web"));
    // The view starts masked, yet the masked password is still copied in clear.
    QVERIFY(!View().IsUnmasked());
    View().GetAction(Command(command))->trigger();
    QCOMPARE(ClipboardText(), copied);
    // The copy also carries the x-kde-passwordManagerHint format set to secret, which marks it for
    // clipboard managers that read that format.
    QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
             QByteArray("secret"));
}

void TestClipboardCommands::detailPaneCopiesTheKthFilledField()
{
    QVERIFY(m_session->Select("Zeta Web"));
    // The menu is created on demand and owned here; for Zeta Web it lists the four filled fields
    // in field order.
    const std::unique_ptr<QMenu> menu = View().DetailView()->CreateCopyMenu();
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    const CTypeItem* web = m_session->Database().GetTypes().FindType(CUID::FromString(kWeb));
    QStringList expected;
    for (int index : { 0, 1, 2, 3 })
        expected << QStringLiteral("Copy %1").arg(FromCp1252(web->GetFieldText(index)));
    QCOMPARE(entries, expected);
    // Entry 3 is field 4, the address; entry 2 copies the password unmasked.
    menu->actions().at(3)->trigger();
    QCOMPARE(ClipboardText(), QStringLiteral("https://zeta.example"));
    menu->actions().at(2)->trigger();
    QCOMPARE(ClipboardText(), QStringLiteral("s3cret!\"<b>"));
}

void TestClipboardCommands::clearClipboardAfterCopyAndClearing()
{
    // The action's enabled state follows the clipboard: on after a copy, off once cleared.
    QAction* clear = View().GetAction(Command::ClearClipboard);
    QVERIFY(m_session->Select("Zeta Web"));
    View().GetAction(CopyField(0))->trigger();
    QVERIFY(clear->isEnabled());
    clear->trigger();
    QVERIFY(ClipboardText().isEmpty());
    QVERIFY(!clear->isEnabled());
    // The vID marker may always be taken off.
    QApplication::clipboard()->setText(QStringLiteral("Tessarin vID File -v3.0\r\n"));
    // The marker is set from outside the view, so QTRY_VERIFY lets the event loop run until the
    // change reaches the action.
    QTRY_VERIFY(clear->isEnabled());
}

void TestClipboardCommands::closingClearsOnlyWhenAsked_data()
{
    QTest::addColumn<int>("clearOnExit");
    QTest::newRow("asked") << 1;
    QTest::newRow("not asked") << 0;
}

void TestClipboardCommands::closingClearsOnlyWhenAsked()
{
    QFETCH(int, clearOnExit);
    // The session is closed first so the changed preference is read by the next sign-in.
    m_session.reset();
    m_safe->Exec("UPDATE APPPREFTABLE SET CLEARCLIPBOARDONEXIT = " + std::to_string(clearOnExit));
    m_session = std::make_unique<SignedInSession>(kUser, kPassword, kMaster);
    QVERIFY(m_session->Started());
    QVERIFY(m_session->Select("Zeta Web"));
    // Copies the password, so the clipboard holds text before closing.
    View().GetAction(CopyField(2))->trigger();
    m_session->Close();
    // The clipboard is empty after Close exactly when clear-on-exit is 1.
    QCOMPARE(ClipboardText().isEmpty(), clearOnExit == 1);
}

QTEST_MAIN(TestClipboardCommands)
#include "TestClipboardCommands.moc"
