/*
 * Runs the main view's DeDupe command against a configured test server and checks what it deletes,
 * what it says and what it logs. init rebuilds the safe through Seed before each test and installs
 * a ScopedMessages capture; cleanup drops the session and then the capture. Seed keeps the Alpha
 * record ids in write order, so tests name records by index: 1, 3 and 5 are the later copies the
 * command is expected to remove. Each test signs in with SignIn, runs the command through the
 * view, then reads the captured messages, the record table and the event log straight from the
 * safe.
 */
#include "../app/AppTestSupport.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "model/ItemLists.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/DeDupeDlg.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

// The main view's DeDupe command on the test server:
//   Alpha: Bank, Bank (field 10 differs), Shop, Bank (again), bank, Shop
//   Beta:  Bank (the same values as Alpha's, another group)
//   Solo:  One (the only group of the second account)
namespace {

const std::string kMaster = "Dedupe master 2024";
const std::string kUser = "dduser";
const std::string kPassword = "Dd-Pass-2024";
const std::string kNoRight = "ddnoright";
const std::string kSolo = "ddsolo";
// Type identifier that Seed looks up in the loaded database; every seeded record is given this
// type.
constexpr const char* kWeb = "0000000000000012";

using Command = CTessarinDesktopView::Command;

} // namespace

class TestDeDupeCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Created only when the test server is configured, and init requires the server before Seed
    // uses it.
    std::unique_ptr<TestSafe> m_safe;
    std::unique_ptr<SignedInSession> m_session;
    std::unique_ptr<ScopedMessages> m_messages;
    // Index i is the i-th Alpha row of Seed's table, which lets the tests name copies by position.
    std::vector<std::string> m_alphaIds; // in the order written

    // Valid only after SignIn has created a session.
    CTessarinDesktopView& View() { return m_session->View(); }

    void Seed()
    {
        // Recreating the safe for every test gives each one the same eight records, whatever an
        // earlier test deleted.
        m_safe->Recreate({ kMaster, {} });
        m_alphaIds.clear();
        const std::string alpha = m_safe->AddGroup("Alpha");
        const std::string beta = m_safe->AddGroup("Beta");
        const std::string solo = m_safe->AddGroup("Solo");
        m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Beta" });
        // Differs from kUser only by the value 2 cleared in the last entry; refusedWithoutTheRight
        // expects this account to be refused the command.
        m_safe->AddAccount(kNoRight, kPassword, { 7, 7, 7, 63 & ~2 }, { "Alpha", "Beta" });
        m_safe->AddAccount(kSolo, kPassword, { 7, 7, 7, 63 }, { "Solo" });
        m_safe->Exec("UPDATE APPPREFTABLE SET AUTOLOCK = 0");
        // The database loaded below is read under this sign-in; a nonzero return from either call
        // fails the test.
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        const CTypeItem* web = database.GetTypes().FindType(CUID::FromString(kWeb));
        struct Row
        {
            std::string group;
            const char* name;
            const char* dateMod;
        };
        // Rows 1 and 3 repeat row 0's name and row 5 repeats row 2's, each with its own field 9
        // value, while "bank" differs only in case and Beta's Bank lies in another group; the
        // tests expect exactly 1, 3 and 5 to be removed.
        const Row rows[] = { { alpha, "Bank", "March 1, 2024" }, { alpha, "Bank", "May 2, 2025" },
                             { alpha, "Shop", "March 1, 2024" }, { alpha, "Bank", "June 3, 2026" },
                             { alpha, "bank", "March 1, 2024" }, { alpha, "Shop", "July 4, 2026" },
                             { beta, "Bank", "March 1, 2024" },  { solo, "One", "March 1, 2024" } };
        for (const Row& row : rows) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(web);
            record.SetGroupUID(CUID::FromString(row.group));
            record.SetFieldText(0, row.name);
            record.SetFieldText(1, "ann");
            record.SetFieldText(2, "pw");
            record.SetFieldText(9, row.dateMod);
            QVERIFY(database.GetItemWriter().AddRecord(record));
            // Only Alpha ids are kept, so m_alphaIds has six entries in the row order above.
            if (row.group == alpha)
                m_alphaIds.push_back(record.GetUID().ToString());
        }
        // Clears what the seeding wrote, so the later event count reflects only the command under
        // test.
        m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
    }

    void SignIn(const std::string& account)
    {
        // A session is created per test and released in cleanup.
        m_session = std::make_unique<SignedInSession>(account, kPassword, kMaster);
        QVERIFY(m_session->Started());
    }

    // Reads the record table directly, so the answer does not depend on what the session holds in
    // memory.
    bool Stored(const std::string& id)
    {
        return m_safe->QueryInt("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID = ?", { id }) == 1;
    }

private slots:
    void initTestCase()
    {
        UsePrivateSettings(m_settings);
        if (TestServer::IsConfigured())
            m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    void init()
    {
        // Seed needs the server, so a test cannot get past this point without one.
        TESSARIN_REQUIRE_SERVER();
        Seed();
        m_messages = std::make_unique<ScopedMessages>();
    }

    void cleanup()
    {
        m_session.reset();
        m_messages.reset();
    }

    void refusedWithoutTheRight()
    {
        SignIn(kNoRight);
        // The action remains enabled for this account; the refusal only appears once the command
        // runs, and all eight records remain.
        QVERIFY(View().GetAction(Command::DeDupe)->isEnabled());
        View().RunCommand(Command::DeDupe);
        QCOMPARE((*m_messages)->Texts(), QStringList { "You don't have privilege to dedupe record." });
        QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 8);
    }

    void oneRecordShowsNothing()
    {
        SignIn(kSolo);
        // A dialog would hold the command up: the watch answers it, and is gone with the test.
        bool opened = false;
        // Polls every 20 ms for a modal CDeDupeDlg and rejects it, so the test cannot hang on a
        // dialog and still learns through opened that one appeared.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&opened] {
            if (auto* dialog = qobject_cast<CDeDupeDlg*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        watch.start(20);
        View().RunCommand(Command::DeDupe);
        // Solo's single record cannot repeat anything, so the command must end without any
        // message.
        QVERIFY((*m_messages)->Texts().isEmpty());
        QVERIFY(!opened);
    }

    void noDuplicatesFound()
    {
        // Without the later copies, Alpha and Beta hold no repetition.
        for (const std::size_t index : { 1, 3, 5 })
            m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + m_alphaIds[index] + "'");
        // What remains is Bank, Shop and bank in Alpha and Bank in Beta: the case differs for bank
        // and the group for Beta's Bank, so nothing pairs up.
        SignIn(kUser);
        View().RunCommand(Command::DeDupe);
        QCOMPARE((*m_messages)->Texts(), QStringList { "No duplicate records found" });
        // The report is checked through the caption of the first recorded request as well as its
        // text.
        QCOMPARE((*m_messages)->Requests().front().caption, QStringLiteral("Delete Confimation"));
    }

    void deletesTheLaterCopiesAfterYes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void deletesTheLaterCopiesAfterYes()
    {
        QFETCH(bool, yes);
        SignIn(kUser);
        // The list presentation is used so that the rebuilt rows can be counted after the command.
        View().SetPresentation(CTessarinDesktopView::List);
        CRecord* first = m_session->Record("Bank");
        View().ChooseGroup(first->GetGroupUID());
        // Shows the group of the record the session finds by the name Bank; the expected drop of
        // three rows holds when that group is Alpha.
        const int rowsBefore = View().ListModel()->rowCount();
        QStringList listed;
        // Registered before the command runs, because the dialog is modal and RunCommand does not
        // return until it is answered.
        WhenModal<CDeDupeDlg>([&listed, yes](CDeDupeDlg* dialog) {
            listed = dialog->ListedNames();
            dialog->findChild<QDialogButtonBox*>()
                ->button(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No)
                ->click();
        });
        View().RunCommand(Command::DeDupe);
        // The second and fourth Bank, then the second Shop: sets in the order
        // of their first records.
        QCOMPARE(listed, (QStringList { "Bank", "Bank", "Shop" }));
        QVERIFY((*m_messages)->Texts().isEmpty());
        // Entries follow m_alphaIds: the first Bank, the first Shop and the lowercase bank stay in
        // either case, and 1, 3 and 5 stay only when No is clicked.
        const bool kept[] = { true, !yes, true, !yes, true, !yes };
        for (std::size_t i = 0; i < m_alphaIds.size(); ++i)
            QVERIFY2(Stored(m_alphaIds[i]) == kept[i], qPrintable(QStringLiteral("record %1").arg(i)));
        // One delete event per removed copy: 3 after Yes, none after No.
        QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Delete record' AND "
                                  "ACTION = 'Record deleted'"),
                 yes ? 3 : 0);
        QCOMPARE(m_session->CountLive("Bank"), yes ? 2 : 4); // Alpha's first and Beta's stay
        // The list was rebuilt without the deleted rows.
        QCOMPARE(View().ListModel()->rowCount(), rowsBefore - (yes ? 3 : 0));
        for (CRecord* row : View().ListModel()->Rows())
            QVERIFY(!row->IsRemoved());
    }
};

QTEST_MAIN(TestDeDupeCommand)
#include "TestDeDupeCommand.moc"
