/*
 * Qt Test suite for the workspace view of the desktop client, run against a safe on the test
 * server. Before each test, init reseeds the safe through the client's own writer. A test then
 * writes the account's stored preferences with SQL and only after that constructs a Session, whose
 * start reflects them. From there the test drives the view through its selectors, presentations,
 * search, selection, deletion, type and group changes, column layout, context menu, drag and drop
 * and notifications sent from worker threads. The assertions read both the view's models and
 * widgets and the server's tables, so what is shown is checked against what was written. The
 * file-local helpers flatten combo boxes and models into string lists and turn encoded bytes into
 * SQL hex literals for those comparisons.
 */
#include "SafeSeeder.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/BasicProgressBar.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "platform/AppStyle.h"
#include "platform/GuiThread.h"
#include "platform/OneInstance.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/AutoFillRules.h"
#include "workspace/ColumnLayout.h"
#include "workspace/PanelModels.h"
#include "workspace/RecordTableModel.h"
#include "workspace/RecordTreeModel.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"
#include "workspace/WorkspaceBar.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <map>

// The main view signed in to a small safe on the test server:
//   Alpha  (all rights)      Bank of Nowhere, Zeta Web, alpha mail, 10, 9, Notes Holder
//   Beta   (all rights)      Beta Server, Beta Card
//   Gamma  (own rights: add and edit, no delete)   Gamma Web, Gamma Card, Gamma Bank
//   Delta  (own rights: add only)                  Delta Web
//   Personal-wsuser          Personal Note (no type)
// Each test starts from a fresh copy of it.

namespace {

// Master password of the safe: Recreate, SignInShared and every SignedInSession are given it, so
// all sessions open the same safe.
const std::string kMaster = "Workspace master 2024";
// The account Seed creates and most tests sign in as. Only noGroupShowsTheCue and screenshots sign
// in with other accounts.
const std::string kUser = "wsuser";
const std::string kPassword = "Ws-Pass-2024";
// Type ids as 16-character strings, turned into CUIDs with CUID::FromString wherever a type is
// chosen or compared. Their names say which type each stands for in the assertions below.
constexpr const char* kBank = "0000000000000011";
constexpr const char* kCard = "0000000000000010";
constexpr const char* kWeb = "0000000000000012";
constexpr const char* kMail = "0000000000000013";
constexpr const char* kServer = "0000000000000014";
constexpr const char* kMembership = "0000000000000016";
// The type of the Personal Note, counted as "Unfiled (1)" in the type selector.
constexpr const char* kUnfiled = "0000000000000000";

// One record to seed. group is a key into m_groupIds, where "Personal" maps to the account's id.
// type is one of the id strings above. The fields are written by index from 0.
struct SeedRecord
{
    const char* group;
    const char* type;
    // Field 0 is the record's name: m_recordIds, ListNames and every Record lookup go by it, so
    // each seeded name must be unique.
    std::vector<std::string> fields;
    std::string note;
};

// Text of every entry in the order shown, including the trailing "Edit Groups..." or "Edit
// Types..." entry, so a comparison covers the whole selector.
QStringList Entries(const QComboBox& selector)
{
    QStringList texts;
    for (int i = 0; i < selector.count(); ++i)
        texts << selector.itemText(i);
    return texts;
}

// Display text of one column for each child of parent. With the default root parent this gives the
// top-level rows, for the tree model its type nodes. Given a node's index, it gives that node's
// records.
QStringList Texts(const QAbstractItemModel& model, const QModelIndex& parent = {}, int column = 0)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts << model.index(row, column, parent).data().toString();
    return texts;
}

// Uppercase hex of raw bytes, for SQL x'...' literals. Tests pass it the bytes from
// m_safe->Encode, so they can store values on the server as another client would.
std::string Hex(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toHex().toUpper().toStdString();
}

} // namespace

// The client signed in as an account, its main window up with the workspace.
class Session : public SignedInSession
{
public:
    // If the sign-in did not get the window up, the model testers are not attached; each test's
    // own QVERIFY(session.Started()) then reports the failure.
    Session(const std::string& account, const std::string& password)
        : SignedInSession(account, password, kMaster)
    {
        // Each tester is parented to its model, so it lives exactly as long as the model. It
        // reports through QtTest, so a model that signals an inconsistent change fails the test
        // that is running.
        if (!Started())
            return;
        // The view's models are checked on every change the tests make.
        for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*> {
                 View().ListModel(), View().TreeModel(), View().PanelTypeModel(), View().PanelRecordModel() })
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                         model);
    }

    // Field 0 of each row, in the list model's own row order, decoded from Windows-1252. The
    // result therefore reflects the current sort, group, type and search filter.
    QStringList ListNames()
    {
        CRecordTableModel& model = *View().ListModel();
        QStringList names;
        for (CRecord* record : model.Rows())
            names << FromCp1252(record->GetFieldText(0));
        return names;
    }

    // Selects the rows of these records in the list, as clicks with Ctrl would.
    void SelectRows(const std::vector<std::string>& names)
    {
        // The selection is cleared first, so rows selected by an earlier call or by the view do
        // not carry over.
        QItemSelectionModel* selection = View().ListView()->selectionModel();
        selection->clearSelection();
        for (const std::string& name : names) {
            // Rows are found by record, not by text. A name whose record is not in the list gives
            // a negative row and fails the check, with the name as the message.
            const int row = View().ListModel()->RowOf(Record(name));
            QVERIFY2(row >= 0, name.c_str());
            selection->select(View().ListModel()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current index without changing the selection. After the loop, the
            // last name given is the current row.
            selection->setCurrentIndex(View().ListModel()->index(row, 0), QItemSelectionModel::NoUpdate);
        }
    }

    // Maps a logical RecordColumn to the list model's section, because the model's sections need
    // not follow the column numbers.
    int ListSection(int column) { return View().ListModel()->SectionOf(column); }

    // Looks up a record's row and then the section of the logical column, so a cell can be read
    // whatever the sort order and column arrangement.
    QString ListCell(const std::string& name, int column)
    {
        const int row = View().ListModel()->RowOf(Record(name));
        return View().ListModel()->index(row, ListSection(column)).data().toString();
    }
};

// Each private slot is one test, and a *_data slot feeds its test rows. Member state is rebuilt by
// init before every test function and every data row.
class TestTessarinDesktopView : public QObject
{
    Q_OBJECT

private:
    // Temporary folder that takes the client's settings for the whole run, set up before any
    // session exists.
    QTemporaryDir m_settings;
    // Created once in initTestCase; Seed recreates its content before each test.
    std::unique_ptr<TestSafe> m_safe;
    // Id of the seeded account. It keys the APPPREFTABLE, COLUMNINFOTABLE and USERGROUPTABLE rows
    // the tests read and write. Its personal group carries the same id.
    std::string m_userId;
    // Group name to id string, rebuilt by each Seed because Recreate gives new ids. "Personal" is
    // filled with the account's id.
    std::map<std::string, std::string> m_groupIds;
    // Record name (field 0) to record id string. A duplicate name would overwrite the earlier
    // entry.
    std::map<std::string, std::string> m_recordIds;

    // Builds the safe described above the namespace: four groups, the account as a member of all
    // four, and thirteen records. The records are written while signed in as the account.
    void Seed()
    {
        // Wipes what the previous test left, including preferences and extra accounts. The id maps
        // are cleared because every id is new.
        m_safe->Recreate({ kMaster, {} });
        m_groupIds.clear();
        m_recordIds.clear();
        m_groupIds["Alpha"] = m_safe->AddGroup("Alpha");
        m_groupIds["Beta"] = m_safe->AddGroup("Beta");
        // The extra arguments give Gamma and Delta the rights of their own listed in the comment
        // above the namespace; Alpha and Beta are added without them.
        m_groupIds["Gamma"] = m_safe->AddGroup("Gamma", 3, true);
        m_groupIds["Delta"] = m_safe->AddGroup("Delta", 1, true);
        // The group list makes the account a member of the four groups. The returned id doubles as
        // its personal group, so the seed can file the Personal Note there.
        m_userId
            = m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Beta", "Gamma", "Delta" });
        m_groupIds["Personal"] = m_userId;

        // Alpha gets six records, the count its selector entry shows. "10" and "9" are names that
        // sort differently as numbers and as text.
        const std::vector<SeedRecord> records {
            { "Alpha", kBank, { "Bank of Nowhere", "12345678", "Nowhere Bank", "4321" }, "" },
            { "Alpha",
              kWeb,
              { "Zeta Web", "zed", "s3cret!", "https://zeta.example", "zed@zeta.example" },
              "" },
            { "Alpha", kMail, { "alpha mail", "alpha@example.com", "pw" }, "" },
            { "Alpha", kWeb, { "10", "ten" }, "" },
            { "Alpha", kWeb, { "9", "nine" }, "" },
            { "Alpha", kWeb, { "Notes Holder", "holder" }, "the quick brownfox jumps" },
            { "Beta", kServer, { "Beta Server", "beta.example", "root", "pw" }, "" },
            { "Beta", kCard, { "Beta Card", "4111" }, "" },
            { "Gamma", kWeb, { "Gamma Web", "gw" }, "" },
            { "Gamma", kCard, { "Gamma Card", "4222" }, "" },
            { "Gamma", kBank, { "Gamma Bank", "777" }, "" },
            { "Delta", kWeb, { "Delta Web", "dw" }, "" },
            { "Personal", kUnfiled, { "Personal Note" }, "" },
        };
        // Written by the client's own writer, as the account, under the master password.
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        // Loads the database of the shared sign-in just made, so the records below go through the
        // same writer the client uses.
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        for (const SeedRecord& seed : records) {
            CRecord record;
            record.SetUID(GenerateUID());
            // The type object is looked up by id in the loaded database, so a record carries the
            // type's definition and not just its id.
            record.SetType(database.GetTypes().FindType(CUID::FromString(seed.type)));
            record.SetGroupUID(CUID::FromString(m_groupIds.at(seed.group)));
            for (std::size_t i = 0; i < seed.fields.size(); ++i)
                record.SetFieldText(static_cast<int>(i), seed.fields[i]);
            // Every record gets the same text in field 9, so no record differs from another there.
            record.SetFieldText(9, "March 14, 2024");
            record.SetNote(seed.note);
            // A refused write fails the test here, before any session starts.
            QVERIFY(database.GetItemWriter().AddRecord(record));
            // The id is taken after AddRecord and keyed by field 0, for the SQL checks and
            // server-side changes later.
            m_recordIds[seed.fields[0]] = record.GetUID().ToString();
        }
    }

    // column and value are pasted into the statement. Callers quote string values themselves, as
    // in "'" + id + "'", and pass numbers bare.
    void SetPref(const std::string& column, const std::string& value)
    {
        m_safe->Exec("UPDATE APPPREFTABLE SET " + column + " = " + value + " WHERE USERID = '" + m_userId
                     + "'");
    }

    // First column of the first row as an integer. Used both for COUNT(*) queries and for reading
    // a single stored preference such as LASTVIEW or SORTINFO.
    int64_t Count(const std::string& sql) { return m_safe->QueryInt(sql); }

    // Type id as stored on the server for the named record. The .at calls throw when the record is
    // no longer there.
    std::string TypeOnServer(const std::string& name)
    {
        return m_safe
            ->QueryRows("SELECT TYPEUID FROM RECORDTABLE WHERE RECORDID = ?", { m_recordIds.at(name) })
            .at(0)
            .at(0);
    }

    // Deletes the row directly on the server, as another client would. The running client still
    // holds the record in memory, so its next write to it fails.
    void DeleteOnServer(const std::string& name)
    {
        m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds.at(name) + "'");
    }

    // Group id as a CUID, for comparing with what the view reports.
    CUID GroupUid(const std::string& name) { return CUID::FromString(m_groupIds.at(name)); }

private slots:
    // Runs once before all tests. The settings are redirected before any session can read them,
    // and the safe object is made here; its data comes from init.
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    // Runs before every test function and every data row, so each starts from the same thirteen
    // records with no saved preferences.
    void init() { Seed(); }

    // Selector entries, their counts, the Edit Types entry and the saving of choices on close.
    void selectorsAndCounts()
    {
        // LASTVIEW holds the presentation's enum value. Across these tests 0 is Panel, 1 is List
        // and 2 is Tree.
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CTessarinDesktopView& view = session.View();
        // No group saved yet: the first group in name order is current.
        QCOMPARE(view.GetCurrentGroup(), GroupUid("Alpha"));
        // Groups are listed by name with their record counts, followed by the management entry.
        QCOMPARE(Entries(*view.Bar()->GroupSelector()),
                 QStringList({ "Alpha (6)", "Beta (2)", "Delta (1)", "Gamma (3)", "Personal-wsuser (1)",
                               "Edit Groups..." }));
        QCOMPARE(view.Bar()->GroupSelector()->currentIndex(), 0);
        // The counts cover every group the account sees. All Types is 6+2+3+1+1 = 13. Web Login is
        // 6: four in Alpha plus Gamma Web and Delta Web. Types with no records are still listed,
        // with 0.
        QCOMPARE(Entries(*view.Bar()->TypeSelector()),
                 QStringList({ "All Types (13)", "Bank Account (2)", "Credit Card (2)", "E-mail Account (1)",
                               "Identity Document (0)", "Membership (0)", "Server Login (1)",
                               "Software License (0)", "Unfiled (1)", "Web Login (6)", "Wireless Network (0)",
                               "Edit Types..." }));
        QCOMPARE(view.Bar()->TypeSelector()->currentIndex(), 0);
        QCOMPARE(view.GetPresentation(), CTessarinDesktopView::List);
        // Only Alpha's six records are shown: the current group filters the list.
        QCOMPARE(session.ListNames().size(), 6);

        // Sorted by the stored key: field 1 ascending, 9 before 10.
        view.ChooseType(CUID::FromString(kWeb));
        // Numeric-looking names are ordered by value here: 9 comes before 10.
        QCOMPARE(session.ListNames(), QStringList({ "9", "10", "Notes Holder", "Zeta Web" }));
        // Choosing "Edit Types..." opens type management and keeps the type chosen before.
        QString managed;
        // The single-shot callback runs inside the modal dialog's own event loop, which starts
        // when the last entry is activated. It records the title and rejects the dialog, so the
        // emit below can return.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                managed = dialog->windowTitle();
                dialog->reject();
            }
        });
        // The emit imitates the user picking the last entry, "Edit Types...".
        emit view.Bar()->TypeSelector()->activated(view.Bar()->TypeSelector()->count() - 1);
        QCOMPARE(managed, QStringLiteral("Edit Types"));
        // After the dialog closes, the selector shows Web Login again, not the management entry.
        QCOMPARE(view.Bar()->TypeSelector()->currentText(), QString("Web Login (6)"));
        QCOMPARE(view.GetCurrentType(), CUID::FromString(kWeb));

        // The choices are what the next start begins with.
        view.ChooseGroup(GroupUid("Gamma"));
        // Gamma holds one web log-in, so the kept Web Login type leaves one row.
        QCOMPARE(session.ListNames(), QStringList({ "Gamma Web" }));
        // Closing writes the current type and group; the query then reads them back, in that
        // column order.
        session.Close();
        QCOMPARE(m_safe
                     ->QueryRows("SELECT CURRENTTYPE, CURRENTCATEGORY FROM APPPREFTABLE WHERE USERID = ?",
                                 { m_userId })
                     .at(0),
                 std::vector<std::string>({ kWeb, m_groupIds["Gamma"] }));
    }

    // An account in no group, whose personal group is removed as well, so the group selector has
    // nothing but its management entry.
    void noGroupShowsTheCue()
    {
        const std::string lonerId = m_safe->AddAccount("wsloner", kPassword, { 7, 7, 7, 63 }, {});
        m_safe->Exec("DELETE FROM GROUPTABLE WHERE UID = '" + lonerId + "'"); // not even a personal group
        Session session("wsloner", kPassword);
        QVERIFY(session.Started());
        CTessarinDesktopView& view = session.View();
        QCOMPARE(Entries(*view.Bar()->GroupSelector()), QStringList({ "Edit Groups..." }));
        // No entry is current, so the combo shows its placeholder text instead of "Edit
        // Groups...".
        QCOMPARE(view.Bar()->GroupSelector()->currentIndex(), -1);
        QCOMPARE(view.Bar()->GroupSelector()->placeholderText(), QString("No Group"));
        // With no group, the current group falls back to ALL_ITEMS_UID.
        QCOMPARE(view.GetCurrentGroup(), ALL_ITEMS_UID);
        // The presentation is set to List here, so the list model is the one the next check reads.
        view.SetPresentation(CTessarinDesktopView::List);
        QCOMPARE(view.ListModel()->rowCount(), 0);
        // All Types counts 0 here, although the safe holds thirteen records: the count covers only
        // what this account can see.
        QCOMPARE(view.Bar()->TypeSelector()->itemText(0), QString("All Types (0)"));
    }

    // Each row gives the group saved as CURRENTCATEGORY and the group expected to be current at
    // start. "gone" stands for an id no group has.
    void savedGroup_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("current");
        QTest::newRow("still there") << "Beta"
                                     << "Beta";
        QTest::newRow("deleted by someone else: the first group") << "gone"
                                                                  << "Alpha";
    }

    void savedGroup()
    {
        QFETCH(QString, saved);
        QFETCH(QString, current);
        // The id used for "gone" belongs to no seeded group, so it acts as a group deleted since
        // it was saved.
        const std::string savedId = saved == "gone" ? "0123456789ABCDEF" : m_groupIds[saved.toStdString()];
        SetPref("CURRENTCATEGORY", "'" + savedId + "'");
        SetPref("CURRENTTYPE", "'0123456789ABCDEF'"); // a type that is gone: all types
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        // A saved group that no longer exists gives way to the first group by name, Alpha.
        QCOMPARE(session.View().GetCurrentGroup(), GroupUid(current.toStdString()));
        QCOMPARE(session.View().GetCurrentType(), ALL_ITEMS_UID);
    }

    // The same group through Tree, Panel and List, and which controls each presentation enables.
    void eachPresentationShowsTheGroup()
    {
        SetPref("LASTVIEW", "2");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        QCOMPARE(view.GetPresentation(), CTessarinDesktopView::Tree);
        // The button of the presentation already shown is disabled.
        QVERIFY(!view.Bar()->PresentationButton(CTessarinDesktopView::Tree)->isEnabled());
        CRecordTreeModel& tree = *view.TreeModel();
        // Tree nodes are the types that have records in the group, with the count inside it.
        // Credit Card and the empty types are left out.
        QCOMPARE(Texts(tree), QStringList({ "Bank Account (1)", "E-mail Account (1)", "Web Login (4)" }));
        // Unlike the list, the tree orders these names as text, so "10" precedes "9".
        QCOMPARE(Texts(tree, tree.index(2, 0)), QStringList({ "10", "9", "Notes Holder", "Zeta Web" }));

        view.SetPresentation(CTessarinDesktopView::Panel);
        // LASTVIEW is read before the session closes: the switch to Panel is stored at once, as 0.
        QCOMPARE(Count("SELECT LASTVIEW FROM APPPREFTABLE WHERE USERID = '" + m_userId + "'"), 0);
        QCOMPARE(Texts(*view.PanelTypeModel()),
                 QStringList({ "Bank Account (1)", "E-mail Account (1)", "Web Login (4)" }));
        // The smart lists start at zero, since no record has been viewed or changed in this
        // session.
        QCOMPARE(Texts(*view.SmartListModel()),
                 QStringList({ "Recently Modified(0)", "Recently Viewed(0)", "Most Viewed(0)" }));
        // The panel's record list starts with the first type row, Bank Account, and shows its one
        // record.
        QCOMPARE(Texts(*view.PanelRecordModel()), QStringList({ "Bank of Nowhere" }));
        // Row 2 is Web Login, so its four records fill the record list.
        view.PanelTypeList()->setCurrentIndex(view.PanelTypeModel()->index(2));
        QCOMPARE(Texts(*view.PanelRecordModel()), QStringList({ "10", "9", "Notes Holder", "Zeta Web" }));
        // A type without records in the group is not in the panel, while the
        // type selector lists it with its count over every group.
        view.ChooseGroup(GroupUid("Beta"));
        // Beta has only a card and a server login, so the panel drops the other types.
        QCOMPARE(Texts(*view.PanelTypeModel()), QStringList({ "Credit Card (1)", "Server Login (1)" }));

        view.SetPresentation(CTessarinDesktopView::List);
        QCOMPARE(session.ListNames().size(), 2);
        // The Group column shows the group's name.
        QCOMPARE(view.ListModel()
                     ->data(view.ListModel()->index(0, session.ListSection(RecordColumn::Group)))
                     .toString(),
                 QString("Beta"));
        // The List View command is off while the list is shown; Select All is on in the list.
        QVERIFY(!view.GetAction(CTessarinDesktopView::Command::ListView)->isEnabled());
        QVERIFY(view.GetAction(CTessarinDesktopView::Command::SelectAll)->isEnabled());
    }

    // With search column 1, the search covers the notes and field 1 and ignores case, as these
    // three searches show.
    void searchLooksInTheNoteWithFieldMaskOne()
    {
        SetPref("LASTVIEW", "1");
        SetPref("SEARCHCOLUMN", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // The stored SEARCHCOLUMN value is the view's field mask.
        QCOMPARE(view.GetSearchFieldMask(), 1u);
        view.SetSearchText("BROWNFOX");
        QCOMPARE(session.ListNames(), QStringList({ "Notes Holder" }));
        // "zed" appears in Zeta Web only in fields other than field 1, so nothing matches.
        view.SetSearchText("zed"); // field 2 only: not searched
        QCOMPARE(session.ListNames(), QStringList());
        view.SetSearchText("zeta");
        QCOMPARE(session.ListNames(), QStringList({ "Zeta Web" }));
        view.SetSearchText(QString::fromUtf8("\u2603")); // no stored text can hold it
        QCOMPARE(session.ListNames(), QStringList());

        view.SetPresentation(CTessarinDesktopView::Tree);
        QCOMPARE(view.Bar()->SearchBox()->text(), QString()); // switching clears the search
        view.SetSearchText("brownfox");
        // Searching the tree keeps only the type nodes with a match, and their counts count only
        // the matches.
        QCOMPARE(Texts(*view.TreeModel()), QStringList({ "Web Login (1)" }));
        view.SetPresentation(CTessarinDesktopView::Panel);
        view.SetSearchText("brownfox");
        // The panel filters both its type list and its record list by the search.
        QCOMPARE(Texts(*view.PanelTypeModel()), QStringList({ "Web Login (1)" }));
        QCOMPARE(Texts(*view.PanelRecordModel()), QStringList({ "Notes Holder" }));
    }

    // A single row gives a selected record and fills the detail pane. Two rows give none, while
    // commands that act on many rows stay available.
    void twoSelectedRowsAreNoSelectedRecord()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        session.SelectRows({ "Zeta Web" });
        QCOMPARE(view.GetSelectedRecord(), session.Record("Zeta Web"));
        QCOMPARE(view.DetailView()->GetRecord(), session.Record("Zeta Web"));
        // A web log-in: Auto Fill, when this build has its browser window.
        QAction* autoFill = view.GetAction(CTessarinDesktopView::Command::AutoFill);
        // The action's state and tip depend on whether this build includes Auto Fill, so the check
        // follows the same rule.
        QCOMPARE(autoFill->isEnabled(), IsAutoFillBuilt());
        QCOMPARE(autoFill->toolTip(),
                 IsAutoFillBuilt() ? QStringLiteral("Auto Fill")
                                   : QStringLiteral("Auto Fill is not part of this build: "
                                                    "it needs Qt WebEngine."));
        session.SelectRows({ "Zeta Web", "9" });
        // With two rows the view reports no single record, and the detail pane is emptied rather
        // than showing one of them.
        QVERIFY(!view.GetSelectedRecord());
        QVERIFY(!view.DetailView()->GetRecord());
        QVERIFY(!view.GetAction(CTessarinDesktopView::Command::AutoFill)->isEnabled());
        QVERIFY(view.GetAction(CTessarinDesktopView::Command::DeleteItem)->isEnabled());
        // GetSelectedRecords still returns both rows, for commands such as delete.
        QCOMPARE(view.GetSelectedRecords().size(), std::size_t(2));
    }

    // Selecting a record in the panel counts a view. The count is written to the server, kept in
    // memory and shown by the smart lists.
    void selectingARecordCountsAView()
    {
        SetPref("LASTVIEW", "0");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        CRecord* bank = session.Record("Bank of Nowhere");
        // SelectRecord counts as the user's selection here, unlike the view's own reselection
        // checked in userSelectionsCountViewsAndRestoredOnesDoNot.
        QVERIFY(view.SelectRecord(bank));
        QCOMPARE(view.GetSelectedRecord(), bank);
        QCOMPARE(view.DetailView()->GetRecord(), bank);
        QCOMPARE(Count("SELECT VIEWCOUNT FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds["Bank of Nowhere"]
                       + "'"),
                 1);
        QCOMPARE(bank->GetViewCount(), 1);
        QCOMPARE(Texts(*view.SmartListModel()).at(1), QString("Recently Viewed(1)"));
        // Row 1 of the smart lists is Recently Viewed; choosing it shows the record just viewed.
        view.PanelSmartList()->setCurrentIndex(view.SmartListModel()->index(1, 0));
        QCOMPARE(Texts(*view.PanelRecordModel()), QStringList({ "Bank of Nowhere" }));
    }

    // The mask state governs both the list cell and the detail pane, and the Mask action's label
    // names what the next toggle will do.
    void maskAndDetailPane()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        session.SelectRows({ "Bank of Nowhere" });
        // FirstField + 3 is the fourth field, which holds "4321" for Bank of Nowhere.
        const int pin = session.ListSection(RecordColumn::FirstField + 3);
        const int row = view.ListModel()->RowOf(session.Record("Bank of Nowhere"));
        QCOMPARE(view.ListModel()->index(row, pin).data().toString(), QString("****"));
        QCOMPARE(view.DetailView()->Fields().at(3).value, QString("****"));
        QCOMPARE(view.GetAction(CTessarinDesktopView::Command::Mask)->text(), QString("Un&mask\tCtrl+M"));
        // One toggle unmasks both places at once, and the action's text switches to "&Mask".
        view.ToggleMask();
        QCOMPARE(view.ListModel()->index(row, pin).data().toString(), QString("4321"));
        QCOMPARE(view.DetailView()->Fields().at(3).value, QString("4321"));
        QCOMPARE(view.GetAction(CTessarinDesktopView::Command::Mask)->text(), QString("&Mask\tCtrl+M"));

        QCOMPARE(view.GetAction(CTessarinDesktopView::Command::ShowDetails)->text(), QString("Hide Details"));
        // Hiding the pane flips the action to "Show Details"; the hidden state is stored as 0 when
        // the session closes.
        view.ToggleDetailPane();
        QVERIFY(!view.IsDetailPaneShown());
        QVERIFY(view.DetailView()->isHidden());
        QCOMPARE(view.GetAction(CTessarinDesktopView::Command::ShowDetails)->text(), QString("Show Details"));
        session.Close();
        QCOMPARE(Count("SELECT SHOWDETAILPANE FROM APPPREFTABLE WHERE USERID = '" + m_userId + "'"), 0);
    }

    // Gamma's own rights exclude delete, and each presentation refuses with its own message. The
    // record count on the server stays 3 after every attempt.
    void deleteRefusedAnywhereDeletesNothing()
    {
        SetPref("LASTVIEW", "1");
        SetPref("CURRENTCATEGORY", "'" + m_groupIds["Gamma"] + "'");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // Collects the messages the view raises while this object lives, so they can be compared
        // as texts and answered from a queue.
        ScopedMessages messages;
        session.SelectRows({ "Gamma Web", "Gamma Card", "Gamma Bank" });
        // With several rows selected, the list uses the plural message.
        view.DeleteItems();
        QCOMPARE(messages->Texts(),
                 QStringList({ "You don't have privilege to delete selected record(s)." }));
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = '" + m_groupIds["Gamma"] + "'"), 3);
        QCOMPARE(session.ListNames().size(), 3);

        messages->Clear();
        view.SetPresentation(CTessarinDesktopView::Tree);
        // The tree and the panel act on the one selected record, hence the singular message.
        QVERIFY(view.SelectRecord(session.Record("Gamma Card")));
        view.DeleteItems();
        QCOMPARE(messages->Texts(), QStringList({ "You don't have privilege to delete record." }));
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = '" + m_groupIds["Gamma"] + "'"), 3);

        messages->Clear();
        view.SetPresentation(CTessarinDesktopView::Panel);
        QVERIFY(view.SelectRecord(session.Record("Gamma Bank")));
        view.DeleteItems();
        QCOMPARE(messages->Texts(), QStringList({ "You don't have privilege to delete record." }));
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = '" + m_groupIds["Gamma"] + "'"), 3);
        // The refused record is not marked removed in memory either.
        QVERIFY(!session.Record("Gamma Bank")->IsRemoved());
    }

    // The confirmation asks Yes/No with No as default; No deletes nothing, and Yes deletes both
    // rows everywhere they are counted.
    void deleteSelectedRecords()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        ScopedMessages messages;
        // The queued No answers the confirmation the first DeleteItems raises.
        messages->QueueAnswer(MessageAnswer::No);
        session.SelectRows({ "10", "9" });
        view.DeleteItems();
        QCOMPARE(messages->Texts(),
                 QStringList({ "Are you really sure you want to delete the selected item(s)?" }));
        QCOMPARE(messages->Requests().back().buttons, MessageButtons::YesNo);
        QVERIFY(messages->Requests().back().noIsDefault);
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = '" + m_groupIds["Alpha"] + "'"), 6);

        messages->Clear();
        // The pointer is taken before deletion: the record object stays in memory, marked removed,
        // so IsRemoved can be checked afterwards.
        CRecord* ten = session.Record("10");
        view.DeleteItems(); // answered Yes
        QCOMPARE(messages->Texts().size(), 1);
        // Deleting two of Alpha's six records leaves 4 on the server. The Alpha entry becomes
        // "Alpha (4)" and All Types goes from 13 to 11.
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = '" + m_groupIds["Alpha"] + "'"), 4);
        QVERIFY(ten->IsRemoved());
        QCOMPARE(session.ListNames().size(), 4);
        QVERIFY(!session.ListNames().contains("10"));
        QCOMPARE(view.Bar()->GroupSelector()->itemText(0), QString("Alpha (4)"));
        QCOMPARE(view.Bar()->TypeSelector()->itemText(0), QString("All Types (11)"));
        // The row after them is selected.
        QVERIFY(view.GetSelectedRecord());
        QVERIFY(!view.GetSelectedRecord()->IsRemoved());
        // One "Delete record" event per deleted record.
        QCOMPARE(Count("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Delete record'"), 2);
    }

    // A delete that fails on one record stops there: the records already deleted stay deleted, and
    // the rest are left untouched.
    void deleteStopsAtTheFirstFailedWrite()
    {
        SetPref("LASTVIEW", "1");
        // 65539 is 0x10003, the sort key a click on the Field 1 header gives in
        // headerSortingTwiceReverses. The list order is 9, 10, alpha mail, Bank of Nowhere, Notes
        // Holder, Zeta Web.
        SetPref("SORTINFO", "65539");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        ScopedMessages messages;
        // Deleted from the last selected row upwards: alpha mail goes first, then
        // 10 fails (someone else deleted it meanwhile), and 9 is not tried.
        session.SelectRows({ "9", "10", "alpha mail" });
        DeleteOnServer("10");
        view.DeleteItems();
        // One confirmation, answered Yes by default, then a single failure message.
        QCOMPARE(messages->Texts(),
                 QStringList({ "Are you really sure you want to delete the selected item(s)?",
                               "Operation failed. Please reload the database first." }));
        QCOMPARE(
            Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds["alpha mail"] + "'"),
            0);
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds["9"] + "'"), 1);
        QVERIFY(session.Record("alpha mail")->IsRemoved());
        QVERIFY(!session.Record("10")->IsRemoved());
        QVERIFY(!session.Record("9")->IsRemoved());
        // What was deleted is gone from the list; the rest stays until a reload.
        QCOMPARE(session.ListNames(),
                 QStringList({ "9", "10", "Bank of Nowhere", "Notes Holder", "Zeta Web" }));
    }

    // A type change over several records goes on past a failed write: four records change, and the
    // failed one is left exactly as it was.
    void typeChangeWhereOneWriteFails()
    {
        SetPref("LASTVIEW", "1");
        SetPref("SORTINFO", "65539");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // Under the 0x10003 key, the five selected rows are the first five. alpha mail, third, is
        // the one deleted on the server.
        QCOMPARE(session.ListNames(),
                 QStringList({ "9", "10", "alpha mail", "Bank of Nowhere", "Notes Holder", "Zeta Web" }));
        session.SelectRows({ "9", "10", "alpha mail", "Bank of Nowhere", "Notes Holder" });
        DeleteOnServer("alpha mail"); // the third write fails
        ScopedMessages messages;
        view.ChangeTypeOfSelected(CUID::FromString(kMembership));
        QCOMPARE(messages->Texts(), QStringList({ "Operation failed. Please reload the database first." }));
        for (const char* name : { "9", "10", "Bank of Nowhere", "Notes Holder" }) {
            QCOMPARE(session.Record(name)->GetTypeUID(), CUID::FromString(kMembership));
            QCOMPARE(TypeOnServer(name), std::string(kMembership));
        }
        CRecord* mail = session.Record("alpha mail");
        // The failed record keeps its old type and icon in memory, and is not flagged as changed.
        QCOMPARE(mail->GetTypeUID(), CUID::FromString(kMail));
        QCOMPARE(mail->GetIcon(), uint16_t(6));
        QVERIFY(!mail->IsChanged());
        QCOMPARE(session.Record("Bank of Nowhere")->GetMasks(), uint16_t(1 << 2)); // the new type's masks
        // Membership counts the four changed records.
        QVERIFY(Entries(*view.Bar()->TypeSelector()).contains("Membership (4)"));
        // The batch is logged as one edit event, not one per record.
        QCOMPARE(Count("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME LIKE 'Edit record%'"), 1);
    }

    void groupChangeMovesTheRecord()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        session.SelectRows({ "Zeta Web" });
        view.ChangeGroupOfSelected(GroupUid("Beta"));
        QCOMPARE(m_safe
                     ->QueryRows("SELECT GROUPUID FROM RECORDTABLE WHERE RECORDID = ?",
                                 { m_recordIds["Zeta Web"] })
                     .at(0)
                     .at(0),
                 m_groupIds["Beta"]);
        // Beta is the second group by name; with Zeta Web moved in it counts 2 + 1 = 3.
        QCOMPARE(view.Bar()->GroupSelector()->itemText(1), QString("Beta (3)"));
        // The row stays where it was, redrawn, and selected: the user sees what changed.
        QVERIFY(session.ListNames().contains("Zeta Web"));
        QCOMPARE(session.ListCell("Zeta Web", RecordColumn::Group), QString("Beta"));
        QCOMPARE(view.GetSelectedRecord(), session.Record("Zeta Web"));
        QCOMPARE(view.DetailView()->GroupText(), QString("Beta"));

        // So do several rows whose type changes.
        session.SelectRows({ "Zeta Web", "9" });
        view.ChangeTypeOfSelected(CUID::FromString(kMembership));
        QCOMPARE(TypeOnServer("9"), std::string(kMembership));
        QCOMPARE(session.ListCell("9", RecordColumn::Type), QString("Membership"));
        QCOMPARE(session.ListCell("Zeta Web", RecordColumn::Type), QString("Membership"));
        std::vector<CRecord*> selected = view.GetSelectedRecords();
        // Both lists are sorted by pointer, so the comparison ignores the order in which the
        // records come back.
        std::sort(selected.begin(), selected.end());
        std::vector<CRecord*> expected { session.Record("Zeta Web"), session.Record("9") };
        std::sort(expected.begin(), expected.end());
        QVERIFY(selected == expected);
        QVERIFY(Entries(*view.Bar()->TypeSelector()).contains("Membership (2)"));
    }

    // The first click on a column sorts ascending and each further click on it reverses the order.
    // A click on another column starts ascending again, and the key is stored on close.
    void headerSortingTwiceReverses()
    {
        SetPref("LASTVIEW", "1");
        // SORTINFO 0 means the first click sets a new key, 0x10003, rather than reversing a stored
        // one.
        SetPref("SORTINFO", "0");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        const int field1 = session.ListSection(RecordColumn::FirstField);
        const QStringList ascending {
            "9", "10", "alpha mail", "Bank of Nowhere", "Notes Holder", "Zeta Web"
        };
        view.ClickHeader(field1);
        // The sort key is read as a single number. For a Field 1 sort it is 0x10003.
        QCOMPARE(view.GetSortKey().GetValue(), 0x10003u);
        QCOMPARE(session.ListNames(), ascending);
        QCOMPARE(view.ListView()->horizontalHeader()->sortIndicatorSection(), field1);
        view.ClickHeader(field1);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(session.ListNames(), descending);
        QCOMPARE(view.ListView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        view.ClickHeader(field1);
        QCOMPARE(session.ListNames(), ascending);
        // Another column always starts ascending; the selection stays with its record.
        session.SelectRows({ "Bank of Nowhere" });
        view.ClickHeader(session.ListSection(RecordColumn::Type));
        // A click on Type gives key 0x10001. Bank of Nowhere comes first because Bank Account is
        // the first type name in order.
        QCOMPARE(view.GetSortKey().GetValue(), 0x10001u);
        QCOMPARE(session.ListNames().first(), QString("Bank of Nowhere"));
        QCOMPARE(view.GetSelectedRecord(), session.Record("Bank of Nowhere"));
        session.Close();
        // The stored SORTINFO is the same number, 0x10001 = 65537.
        QCOMPARE(Count("SELECT SORTINFO FROM APPPREFTABLE WHERE USERID = '" + m_userId + "'"), 0x10001);
    }

    // Column titles, widths, and what the layout stores for a type and for all types.
    void columnLayout()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        QHeaderView* header = view.ListView()->horizontalHeader();
        // Reads every section title from the model, in section order, as the header shows them.
        const auto titles = [&] {
            QStringList texts;
            for (int section = 0; section < header->count(); ++section)
                texts << view.ListModel()->headerData(section, Qt::Horizontal).toString();
            return texts;
        };
        // Fifteen sections. With all types shown, the field columns have generic titles and three
        // sections have empty ones.
        QCOMPARE(titles(),
                 QStringList({ "", "Type", "Group", "Field 1", "Field 2", "Field 3", "Field 4", "Field 5",
                               "Field 6", "Field 7", "Field 8", "Field 9", "Date Mod", "", "" }));
        QCOMPARE(header->sectionSize(0), 27);
        QCOMPARE(header->sectionSize(14), 30);

        // Widths nobody chose are not stored as the user's.
        view.ChooseType(CUID::FromString(kWeb));
        // Choosing a type writes no layout rows, because the user has sized nothing yet.
        QCOMPARE(Count("SELECT COUNT(*) FROM COLUMNINFOTABLE WHERE USERID = '" + m_userId + "'"), 0);
        // With one type chosen, the field columns take the type's field labels; the seventh stays
        // generic.
        QCOMPARE(titles().mid(3, 6),
                 QStringList({ "Site Name", "User Name", "Password", "Web Address", "E-mail", "Field 6" }));
        header->resizeSection(1, 5);
        // A width below what the layout accepts is raised: 5 becomes 24.
        QCOMPARE(view.GetColumnLayout().At(1).width, uint16_t(24));
        header->resizeSection(3, 200);
        view.ChooseType(ALL_ITEMS_UID); // the type keeps its layout
        const CTypeItem* web = session.Database().GetTypes().FindType(CUID::FromString(kWeb));
        // The type's own layout object keeps the 200 set while it was shown.
        QCOMPARE(web->GetColumns().At(3).width, uint16_t(200));
        // A field nobody sized keeps the width it had, not the one it was shown with.
        QCOMPARE(web->GetColumns().At(4).width, CShowColumns::TypeDefault().At(4).width);

        // The layout for all types is the user's own and is stored.
        header->resizeSection(2, 180);
        // Field 1 is shown wider than 50 here, yet 50 is what gets stored below.
        QVERIFY(header->sectionSize(session.ListSection(RecordColumn::FirstField)) > 50);
        session.Close();
        // Reads one stored column of the all-types layout row for the account.
        const auto stored = [&](int column) {
            return Count("SELECT COLUMN" + std::to_string(column) + " FROM COLUMNINFOTABLE WHERE USERID = '"
                         + m_userId + "' AND TYPEID = '000000000000FFFF'");
        };
        // Each stored value is 65536 plus a width: 180 for the sized Group column, 50 for the
        // unsized field 1.
        QCOMPARE(stored(2), 65536 + 180);
        // Only what the user sized: field 1 keeps the width of a layout nobody sized.
        QCOMPARE(stored(3), 65536 + 50);

        // The next start shows the sized column as sized and the others as before.
        Session again(kUser, kPassword);
        QHeaderView* shown = again.View().ListView()->horizontalHeader();
        // The new session reads the stored layout: the sized column comes back at 180 and field 1
        // is shown at 170.
        QCOMPARE(shown->sectionSize(again.ListSection(RecordColumn::Group)), 180);
        QCOMPARE(shown->sectionSize(again.ListSection(RecordColumn::FirstField)), 170);
    }

    // The context menu's entries and submenus follow the selection and the rights on it.
    void contextMenu()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // Finds an action by its text, or a submenu by its title, and returns null when there is
        // none.
        const auto entry = [](QMenu& menu, const QString& text) -> QAction* {
            for (QAction* action : menu.actions()) {
                if (action->text() == text || (action->menu() && action->menu()->title() == text))
                    return action;
            }
            return nullptr;
        };
        auto none = view.CreateContextMenu();
        QVERIFY(!entry(*none, "Delete")->isEnabled());
        QVERIFY(!entry(*none, "Type")->isEnabled());
        // With nothing selected, the record commands are present but disabled.
        QVERIFY(!entry(*none, "&Edit Item...")->isEnabled());

        session.SelectRows({ "Zeta Web" });
        auto one = view.CreateContextMenu();
        QVERIFY(entry(*one, "Delete")->isEnabled());
        QMenu* types = entry(*one, "Type")->menu();
        // The Type submenu lists the ten types of the safe, with the record's current type
        // checked.
        QCOMPARE(types->actions().size(), 10);
        QVERIFY(entry(*types, "Web Login")->isChecked());
        // The Group submenu lists the account's five groups: Alpha, Beta, Gamma, Delta and
        // Personal-wsuser.
        QCOMPARE(entry(*one, "Group")->menu()->actions().size(), 5);
        QCOMPARE(entry(*one, "Add Attachment") != nullptr, true);

        session.SelectRows({ "Zeta Web", "9" });
        auto two = view.CreateContextMenu();
        QVERIFY(entry(*two, "Delete")->isEnabled());
        // Print needs a single record, so it is off with two.
        QVERIFY(!entry(*two, "&Print")->isEnabled());
        // Triggering a type in the submenu changes every selected record, as both server checks
        // show.
        entry(*entry(*two, "Type")->menu(), "Membership")->trigger();
        QCOMPARE(TypeOnServer("9"), std::string(kMembership));
        QCOMPARE(TypeOnServer("Zeta Web"), std::string(kMembership));

        // Without the right to edit a record, nothing can be moved.
        view.ChooseGroup(GroupUid("Delta"));
        session.SelectRows({ "Delta Web" });
        auto refused = view.CreateContextMenu();
        // In Delta the account may only add, so the Type submenu is disabled and empty.
        QVERIFY(!entry(*refused, "Type")->isEnabled());
        QVERIFY(entry(*refused, "Type")->menu()->actions().isEmpty());
    }

    // Dragging a record from the panel onto a type row changes the record's type, as the panel's
    // own lists do it. The same drop is refused where the group denies editing.
    void dragOntoAType()
    {
        SetPref("LASTVIEW", "0");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        CRecord* zeta = session.Record("Zeta Web");
        CTypeItem* bank = session.Database().GetTypes().FindType(CUID::FromString(kBank));
        // As the panel's lists do it: the record row's drag data dropped on a type row.
        QVERIFY(view.SelectRecord(zeta));
        // The mime data is built from the record's own row, as a drag would build it.
        const QModelIndex source = view.PanelRecordModel()->index(view.PanelRecordModel()->RowOf(zeta));
        std::unique_ptr<QMimeData> data(view.PanelRecordModel()->mimeData({ source }));
        const QModelIndex target
            = view.PanelTypeModel()->index(view.PanelTypeModel()->RowOfType(bank->GetUID()));
        // The drop is checked, then performed, onto the Bank Account row.
        QVERIFY(view.PanelTypeModel()->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, target));
        view.PanelTypeModel()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, target);
        // QTRY_COMPARE polls with the event loop running, so a write that finishes after the drop
        // returns still passes.
        QTRY_COMPARE(TypeOnServer("Zeta Web"), std::string(kBank));
        // The record takes the icon of its new type.
        QCOMPARE(zeta->GetIcon(), bank->GetIcon());
        QCOMPARE(Texts(*view.PanelTypeModel()),
                 QStringList({ "Bank Account (2)", "E-mail Account (1)", "Web Login (3)" }));
        QCOMPARE(view.GetSelectedRecord(), zeta);

        ScopedMessages messages;
        view.ChooseGroup(GroupUid("Delta"));
        // Called directly, since the refusal comes from the drop itself, not from the drag's
        // checks.
        view.DropRecordOnType(session.Record("Delta Web"), bank);
        QCOMPARE(messages->Texts(), QStringList({ "You don't have privilege to edit record." }));
        QCOMPARE(TypeOnServer("Delta Web"), std::string(kWeb));
    }

    // A reload shows other clients' changes and restores the selection by record id. A record
    // deleted meanwhile cannot be restored, so the selection ends empty.
    void rebuildAfterAnotherClientsChangeAndReload()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        session.SelectRows({ "Bank of Nowhere" });
        // Another client renames one record and deletes another.
        m_safe->Exec("UPDATE RECORDTABLE SET FIELD1 = x'" + Hex(m_safe->Encode("Renamed Web"))
                     + "' WHERE RECORDID = '" + m_recordIds["Zeta Web"] + "'");
        DeleteOnServer("9");
        // Until the reload, the client still shows the old name.
        QVERIFY(session.ListNames().contains("Zeta Web"));
        view.ReloadDatabase();
        QVERIFY(session.ListNames().contains("Renamed Web"));
        QVERIFY(!session.ListNames().contains("9"));
        // Alpha drops from 6 to 5 with 9 gone.
        QCOMPARE(view.Bar()->GroupSelector()->itemText(0), QString("Alpha (5)"));
        // The record selected before is selected again, as the reload made it.
        QVERIFY(view.GetSelectedRecord());
        // The check compares ids: the reload made new record objects, so the pointers from before
        // would not match.
        QCOMPARE(view.GetSelectedRecord()->GetUID().ToString(), m_recordIds["Bank of Nowhere"]);
        QCOMPARE(view.DetailView()->GetRecord(), view.GetSelectedRecord());
        // One that another client deleted meanwhile cannot be.
        session.SelectRows({ "10" });
        DeleteOnServer("10");
        view.ReloadDatabase();
        QVERIFY(!session.ListNames().contains("10"));
        QVERIFY(!view.GetSelectedRecord());
        QVERIFY(!view.DetailView()->GetRecord());
    }

    // RequestRebuild, called from a worker thread, returns only after the view has rebuilt.
    void aWorkerWaitsForTheRebuild()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // As the duplicate finder's deletion job does: records removed, then the
        // view told from the worker, which goes on only once the view has rebuilt.
        session.Database().GetRecords().MarkRecordRemoved(session.Record("Zeta Web"));
        int rowsSeenByWorker = -1;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            view.RequestRebuild();
            // Read on the worker right after RequestRebuild returns, so the count shows whether
            // the rebuild happened first.
            rowsSeenByWorker = view.ListModel()->rowCount();
        }));
        // The main thread runs an event loop until the worker finishes, instead of blocking in
        // wait, so anything the worker asks of the GUI thread can run.
        QEventLoop loop;
        connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
        // Five rows: Alpha's six minus the removed one.
        QCOMPARE(rowsSeenByWorker, 5);
        QCOMPARE(view.Bar()->GroupSelector()->itemText(0), QString("Alpha (5)"));
    }

    // A column width saved on a timer is not written while a progress-window job is running, but
    // once it has finished.
    void columnLayoutIsSavedOnlyAfterARunningJob()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        QHeaderView* header = view.ListView()->horizontalHeader();
        // The test reaches the view's save timer by its object name; the check fails if no timer
        // has that name.
        auto* saveTimer = view.findChild<QTimer*>(QStringLiteral("columnLayoutSaveTimer"));
        QVERIFY(saveTimer);
        const std::string stored = "SELECT COUNT(*) FROM COLUMNINFOTABLE WHERE USERID = '" + m_userId + "'";
        int64_t storedDuringJob = -1;
        bool fired = false;
        // A job behind the progress window (a reload, a delete) while the save
        // the user's resize started comes due.
        CBasicProgressBar::Run(
            CBasicProgressBar::DeleteRecords,
            [&] {
                // The job's lambda works through RunOnGuiThread for every widget and database
                // access, resizing here as the user would.
                RunOnGuiThread([&] { header->resizeSection(2, 180); });
                QDeadlineTimer deadline(20000);
                // Polls every 20 ms, for up to 20 seconds, until the save timer is no longer
                // active, that is, until the save has come due.
                while (!fired && !deadline.hasExpired()) {
                    QThread::msleep(20);
                    RunOnGuiThread([&] { fired = !saveTimer->isActive(); });
                }
                // Read while the job is still running: no layout row should exist yet.
                RunOnGuiThread([&] { storedDuringJob = Count(stored); });
            },
            &view);
        QVERIFY(fired);
        QCOMPARE(storedDuringJob, int64_t(0));
        // After the job, the deferred save writes the one row.
        QTRY_COMPARE(Count(stored), int64_t(1));
    }

    // The view's handlers for records added or changed by an editor, and for types or groups
    // removed by the management dialogs.
    void notifications()
    {
        SetPref("LASTVIEW", "1");
        SetPref("SORTINFO", "65539");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // A record written by the editor.
        auto record = std::make_unique<CRecord>();
        record->SetUID(GenerateUID());
        record->SetType(session.Database().GetTypes().FindType(CUID::FromString(kWeb)));
        record->SetGroupUID(GroupUid("Alpha"));
        record->SetFieldText(0, "Middle Entry");
        QVERIFY(session.Database().GetItemWriter().AddRecord(*record));
        // The record list takes ownership and returns the stored record; the view is then told
        // about that pointer.
        CRecord* added = session.Database().GetRecords().AddRecord(std::move(record));
        view.OnRecordAdded(added, true);
        // Under the 0x10003 order, "Middle Entry" falls after 9, 10, alpha mail and Bank of
        // Nowhere, at index 4.
        QCOMPARE(session.ListNames().indexOf("Middle Entry"), 4);
        QCOMPARE(view.GetSelectedRecord(), added);
        QCOMPARE(view.Bar()->GroupSelector()->itemText(0), QString("Alpha (7)"));
        // One "Add record" event is logged.
        QCOMPARE(Count("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Add record'"), 1);

        added->SetFieldText(1, "changed");
        // The detail pane shows the new value of field 1 once it is told of the change.
        view.OnRecordChanged(added);
        QCOMPARE(view.DetailView()->Fields().at(1).value, QString("changed"));

        // The current type or group removed by the management dialogs.
        view.ChooseType(CUID::FromString(kWeb));
        CTypeItem* web = session.Database().GetTypes().FindType(CUID::FromString(kWeb));
        session.Database().GetTypes().MarkRemoved(web);
        // Removing the current type returns the view to all types, entry 0 of the type selector.
        view.OnTypeRemoved(web);
        QCOMPARE(view.GetCurrentType(), ALL_ITEMS_UID);
        QCOMPARE(view.Bar()->TypeSelector()->currentIndex(), 0);
        CCategoryItem* alpha = session.Database().GetGroups().FindGroup(GroupUid("Alpha"));
        session.Database().GetGroups().MarkRemoved(alpha);
        view.OnGroupRemoved(alpha);
        // With Alpha removed, Beta becomes current, and the list shows its 2 records.
        QCOMPARE(view.GetCurrentGroup(), GroupUid("Beta"));
        QCOMPARE(session.ListNames().size(), 2);
    }

    // Records reported from an import worker are shown even when they lie outside the current type
    // filter.
    void importedRecordsFromAWorker()
    {
        SetPref("LASTVIEW", "1");
        SetPref("SORTINFO", "0");
        // Web Login is current at start, so the list shows Alpha's four web log-ins.
        SetPref("CURRENTTYPE", std::string("'") + kWeb + "'");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        QCOMPARE(session.ListNames().size(), 4);
        // An import added a record of another type on its worker.
        auto record = std::make_unique<CRecord>();
        record->SetUID(GenerateUID());
        record->SetType(session.Database().GetTypes().FindType(CUID::FromString(kServer)));
        record->SetGroupUID(GroupUid("Alpha"));
        record->SetFieldText(0, "Imported Server");
        CRecord* imported = session.Database().GetRecords().AddRecord(std::move(record));
        // ReportImportedRecords is called on the worker thread; the event loop below lets the GUI
        // thread act on it.
        std::unique_ptr<QThread> worker(QThread::create([&] { view.ReportImportedRecords({ imported }); }));
        QEventLoop loop;
        connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
        // The view switches to all types so the imported server record can be seen. The sort key
        // becomes 0x10003, replacing the 0 set before.
        QCOMPARE(view.GetCurrentType(), ALL_ITEMS_UID);
        QCOMPARE(view.GetSortKey().GetValue(), 0x10003u);
        QCOMPARE(session.ListNames(),
                 QStringList({ "9", "10", "alpha mail", "Bank of Nowhere", "Imported Server", "Notes Holder",
                               "Zeta Web" }));
        // Alpha counts 7: six seeded plus the imported one.
        QCOMPARE(view.Bar()->GroupSelector()->itemText(0), QString("Alpha (7)"));
    }

    // Files dropped on the view are routed by their ending, and are refused outright without the
    // import right.
    void droppedFiles()
    {
        {
            Session session(kUser, kPassword);
            ScopedMessages messages;
            // The import takes vID and CSV files by their ending in any letter case;
            // these are not there to be read.
            session.View().DropFiles({ "/nowhere/DATA.VID", "/nowhere/report.pdf", "/nowhere/list.Csv" });
            const QString unreadable = LoadString(StringId::ImportFileUnreadable);
            // One message per file, in drop order: the two import endings are tried and are
            // unreadable, and the .pdf is not recognized.
            QCOMPARE(messages->Texts(),
                     QStringList({ unreadable, ApplicationTitle() + " doesn't recognize that file type.",
                                   unreadable }));
        }
        CPermissionChange noImport;
        noImport.data = 1 << 3; // export only
        // Given as the account's only rights, this leaves no import.
        m_safe->Safe().SetPermissions(kUser, noImport);
        Session session(kUser, kPassword);
        ScopedMessages messages;
        session.View().DropFiles({ "/nowhere/DATA.VID", "/nowhere/report.pdf" });
        // Without the right, the drop ends in one refusal message and no file is tried.
        QCOMPARE(messages->Texts(), QStringList({ "You don't have privilege to import record." }));
    }

    // Every selection the user makes counts a view, also of the record viewed
    // last; what the view selects again by itself (after a presentation switch,
    // a sort, a reload) counts nothing.
    void userSelectionsCountViewsAndRestoredOnesDoNot()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        const auto views = [&] {
            return Count("SELECT VIEWCOUNT FROM RECORDTABLE WHERE RECORDID = '"
                         + m_recordIds["Bank of Nowhere"] + "'");
        };
        // Each explicit user selection adds one, even of the same record again.
        session.SelectRows({ "Bank of Nowhere" });
        QCOMPARE(views(), 1);
        // Clearing first makes the second SelectRows a real new selection.
        view.ListView()->selectionModel()->clearSelection();
        session.SelectRows({ "Bank of Nowhere" });
        QCOMPARE(views(), 2);

        const CUID bank = session.Record("Bank of Nowhere")->GetUID();
        // Each switch selects the same record again and fills the detail pane.
        for (auto presentation :
             { CTessarinDesktopView::Tree, CTessarinDesktopView::Panel, CTessarinDesktopView::List }) {
            view.SetPresentation(presentation);
            QVERIFY(view.GetSelectedRecord());
            QCOMPARE(view.GetSelectedRecord()->GetUID(), bank);
            QCOMPARE(view.DetailView()->GetRecord(), view.GetSelectedRecord());
        }
        view.ClickHeader(session.ListSection(RecordColumn::FirstField));
        view.ReloadDatabase();
        QVERIFY(view.GetSelectedRecord());
        QCOMPARE(view.GetSelectedRecord()->GetUID(), bank);
        // After the presentation switches, the sort and the reload, the count is still 2.
        QCOMPARE(views(), 2);
    }

    // Rows give the presentation, the record deleted and the record expected to be selected after
    // it. The list uses the 0x10003 order, where Bank of Nowhere is followed by Notes Holder and
    // Zeta Web is last, so the row above it is taken. In the tree and the panel, the Web Login
    // records run 10, 9, Notes Holder, Zeta Web, so 9 is followed by Notes Holder.
    void deleteSelectsTheNextRecord_data()
    {
        QTest::addColumn<int>("presentation");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("next");
        QTest::newRow("list") << int(CTessarinDesktopView::List) << "Bank of Nowhere"
                              << "Notes Holder";
        QTest::newRow("list, the last row: the one above") << int(CTessarinDesktopView::List) << "Zeta Web"
                                                           << "Notes Holder";
        QTest::newRow("tree") << int(CTessarinDesktopView::Tree) << "9"
                              << "Notes Holder";
        QTest::newRow("panel") << int(CTessarinDesktopView::Panel) << "9"
                               << "Notes Holder";
    }

    void deleteSelectsTheNextRecord()
    {
        QFETCH(int, presentation);
        QFETCH(QString, deleted);
        QFETCH(QString, next);
        // The presentation's enum value is stored as LASTVIEW, so the session starts in it.
        SetPref("LASTVIEW", std::to_string(presentation));
        SetPref("SORTINFO", "65539");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        ScopedMessages messages;
        // SelectRecord counts a view on the deleted record, not on the one selected afterwards.
        QVERIFY(view.SelectRecord(session.Record(deleted.toStdString())));
        view.DeleteItems();
        QVERIFY(session.Record(deleted.toStdString())->IsRemoved());
        CRecord* expected = session.Record(next.toStdString());
        QCOMPARE(view.GetSelectedRecord(), expected);
        QCOMPARE(view.DetailView()->GetRecord(), expected);
        // Selected by the view, not by the user: no view counted.
        QCOMPARE(Count("SELECT VIEWCOUNT FROM RECORDTABLE WHERE RECORDID = '"
                       + m_recordIds[next.toStdString()] + "'"),
                 0);
    }

    // An empty list caused by the search or the type filter says so, in plain text.
    void anEmptyListSaysWhy()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        QCOMPARE(view.EmptyListHintText(), QString());
        // The search text contains markup on purpose, to see that the hint does not render it.
        view.SetSearchText("<b>nothing</b>");
        QCOMPARE(session.ListNames(), QStringList());
        QCOMPARE(view.EmptyListHintText(), QString::fromUtf8("No records match \u201C<b>nothing</b>\u201D"));
        // Several labels share this object name; only those visible within the view are checked.
        for (const QLabel* hint : view.findChildren<QLabel*>(QStringLiteral("emptyListHint"))) {
            if (hint->isVisibleTo(&view))
                QCOMPARE(hint->textFormat(), Qt::PlainText);
        }
        view.SetSearchText("");
        QCOMPARE(view.EmptyListHintText(), QString());
        // No seeded record is a Membership.
        view.ChooseType(CUID::FromString(kMembership));
        QCOMPARE(view.EmptyListHintText(), QString("No records of this type"));
        view.ChooseType(ALL_ITEMS_UID);
        QCOMPARE(view.EmptyListHintText(), QString());

        // The tree and the panel give the same hint for a search, and clear it when something
        // matches.
        for (auto presentation : { CTessarinDesktopView::Tree, CTessarinDesktopView::Panel }) {
            view.SetPresentation(presentation);
            QCOMPARE(view.EmptyListHintText(), QString());
            view.SetSearchText("nothing at all");
            QCOMPARE(view.EmptyListHintText(),
                     QString::fromUtf8("No records match \u201Cnothing at all\u201D"));
            view.SetSearchText("zeta");
            QCOMPARE(view.EmptyListHintText(), QString());
        }
    }

    // Names, labels and values as other clients store them, in Windows-1252, with
    // bytes 0x80-0x9F and accented letters: every place that shows them shows the
    // same characters, and the search finds them.
    void windows1252TextsOnScreen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("search");
        QTest::newRow("quotes, ellipsis, euro")
            << QByteArray("\x93Zeta\x94 \x85 \x80"
                          "5")
            << QString::fromUtf8("\u201CZeta\u201D \u2026 \u20AC5") << QString::fromUtf8("\u20AC");
        QTest::newRow("dashes, trade mark, letters with carons")
            << QByteArray("\x96\x97 \x99 \x8A\x9A\x8E\x9E\x9F")
            << QString::fromUtf8("\u2013\u2014 \u2122 \u0160\u0161\u017D\u017E\u0178")
            << QString::fromUtf8("\u00FF");
        QTest::newRow("accented letters")
            << QByteArray("Caf\xE9 na\xEFve \xC5ngstr\xF6m \xDF")
            << QString::fromUtf8("Caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m \u00DF")
            << QString::fromUtf8("\u00E9");
        QTest::newRow("ampersand and markup")
            << QByteArray("R&D <b>\x80</b>") << QString::fromUtf8("R&D <b>\u20AC</b>")
            << QString::fromUtf8("r&d");
    }

    // The bytes are stored, with a suffix per place, as the Alpha group's name, the Web Login
    // type's name and field-2 label, and Zeta Web's field 1 and 2. Each place that shows them is
    // then checked.
    void windows1252TextsOnScreen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, search);
        const std::string text = bytes.toStdString();
        // Encodes the text plus a suffix as the client stores it and returns an SQL hex literal.
        const auto stored
            = [&](const std::string& suffix) { return "x'" + Hex(m_safe->Encode(text + suffix)) + "'"; };
        m_safe->Exec("UPDATE GROUPTABLE SET NAME = " + stored(" group") + " WHERE UID = '"
                     + m_groupIds["Alpha"] + "'");
        m_safe->Exec("UPDATE TYPETABLE SET NAME = " + stored(" type") + ", FIELD2 = " + stored(" label")
                     + " WHERE UID = '" + kWeb + "'");
        m_safe->Exec("UPDATE RECORDTABLE SET FIELD1 = " + stored(" record") + ", FIELD2 = " + stored(" value")
                     + " WHERE RECORDID = '" + m_recordIds["Zeta Web"] + "'");
        SetPref("LASTVIEW", "1");
        // Alpha is made current so the renamed record is in the list.
        SetPref("CURRENTCATEGORY", "'" + m_groupIds["Alpha"] + "'");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        const QString group = shown + " group";
        const QString type = shown + " type";
        const QString record = shown + " record";
        // Record lookups take the stored bytes, not the shown text.
        const std::string recordBytes = text + " record";

        // The group counts Alpha's 6 records; the type counts its 6 web log-ins over every group.
        QVERIFY(Entries(*view.Bar()->GroupSelector()).contains(group + " (6)"));
        QVERIFY(Entries(*view.Bar()->TypeSelector()).contains(type + " (6)"));
        QCOMPARE(session.ListCell(recordBytes, RecordColumn::FirstField), record);
        QCOMPARE(session.ListCell(recordBytes, RecordColumn::FirstField + 1), shown + " value");
        QCOMPARE(session.ListCell(recordBytes, RecordColumn::Type), type);
        QCOMPARE(session.ListCell(recordBytes, RecordColumn::Group), group);

        session.SelectRows({ recordBytes });
        CTessarinDetailView& detail = *view.DetailView();
        QCOMPARE(detail.TitleText(), record);
        QCOMPARE(detail.TypeText(), type);
        QCOMPARE(detail.GroupText(), group);
        QCOMPARE(detail.Fields().at(1).label, shown + " label");
        QCOMPARE(detail.Fields().at(1).value, shown + " value");

        // The context menu's entries show the names as they are ("&" is no mnemonic there).
        auto menu = view.CreateContextMenu();
        QStringList typeEntries;
        QStringList groupEntries;
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->menu()->title() == "Type")
                for (QAction* entry : action->menu()->actions())
                    typeEntries << entry->text();
            if (action->menu() && action->menu()->title() == "Group")
                for (QAction* entry : action->menu()->actions())
                    groupEntries << entry->text();
        }
        // QAction text treats "&" as a mnemonic marker, so a literal "&" is written doubled.
        const auto asMenuText = [](QString name) { return name.replace("&", "&&"); };
        QVERIFY(typeEntries.contains(asMenuText(type)));
        QVERIFY(groupEntries.contains(asMenuText(group)));

        view.ChooseType(CUID::FromString(kWeb));
        QCOMPARE(view.ListModel()
                     ->headerData(session.ListSection(RecordColumn::FirstField + 1), Qt::Horizontal)
                     .toString(),
                 shown + " label");
        // Its tip shows the label as it stands, markup or not.
        const QString tip = view.ListModel()
                                ->headerData(session.ListSection(RecordColumn::FirstField + 1),
                                             Qt::Horizontal, Qt::ToolTipRole)
                                .toString();
        // The tip may be rich text or plain. It is rendered as the tooltip would render it, and
        // must read as the label, so a label containing markup only matches if the tip escapes it.
        QTextDocument rendered;
        if (Qt::mightBeRichText(tip))
            rendered.setHtml(tip);
        else
            rendered.setPlainText(tip);
        QCOMPARE(rendered.toPlainText(), shown + " label");
        view.ChooseType(ALL_ITEMS_UID);

        // Typed into the search box, a character outside ASCII finds the record.
        view.Bar()->SearchBox()->setFocus();
        // Each character arrives as a key event with its text, the way a keyboard sends characters
        // with no key code of their own.
        for (const QChar character : search) // typed as a keyboard sends them, text and all
            QTest::sendKeyEvent(QTest::Click, view.Bar()->SearchBox(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        QCOMPARE(view.Bar()->SearchBox()->text(), search);
        // The search finds the renamed record by a character outside ASCII.
        QCOMPARE(session.ListNames(), QStringList({ record }));
        view.Bar()->SearchBox()->clear();

        view.SetPresentation(CTessarinDesktopView::Tree);
        CRecordTreeModel& tree = *view.TreeModel();
        const QStringList nodes = Texts(tree);
        // In the tree and the panel, the type counts only Alpha's four web log-ins.
        QVERIFY(nodes.contains(type + " (4)"));
        QVERIFY(Texts(tree, tree.index(nodes.indexOf(type + " (4)"), 0)).contains(record));

        view.SetPresentation(CTessarinDesktopView::Panel);
        QVERIFY(view.SelectRecord(session.Record(recordBytes)));
        QVERIFY(Texts(*view.PanelTypeModel()).contains(type + " (4)"));
        QVERIFY(Texts(*view.PanelRecordModel()).contains(record));
    }

    // A user whose own record rights lack delete is refused in a group that does
    // not decide for itself, in every presentation; nothing is deleted.
    void refusalByTheUsersOwnRights_data()
    {
        QTest::addColumn<int>("presentation");
        QTest::addColumn<QString>("message");
        QTest::newRow("list") << int(CTessarinDesktopView::List)
                              << "You don't have privilege to delete selected record(s).";
        QTest::newRow("tree") << int(CTessarinDesktopView::Tree)
                              << "You don't have privilege to delete record.";
        QTest::newRow("panel") << int(CTessarinDesktopView::Panel)
                               << "You don't have privilege to delete record.";
    }

    void refusalByTheUsersOwnRights()
    {
        QFETCH(int, presentation);
        QFETCH(QString, message);
        CPermissionChange noDelete;
        // The account's own record rights are set, for a group that does not set them itself.
        // Alpha was seeded without rights of its own.
        noDelete.record = 3; // add and edit
        m_safe->Safe().SetPermissions(kUser, noDelete);
        SetPref("LASTVIEW", std::to_string(presentation));
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        ScopedMessages messages;
        QVERIFY(view.SelectRecord(session.Record("Bank of Nowhere")));
        view.DeleteItems();
        QCOMPARE(messages->Texts(), QStringList({ message }));
        QVERIFY(!session.Record("Bank of Nowhere")->IsRemoved());
        // None of Alpha's six records is deleted.
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = '" + m_groupIds["Alpha"] + "'"), 6);
        // The edit right is the user's too: the context menu moves records.
        auto menu = view.CreateContextMenu();
        // Every submenu is enabled and has entries, because editing is allowed.
        for (QAction* action : menu->actions()) {
            if (action->menu())
                QVERIFY(action->isEnabled() && !action->menu()->actions().isEmpty());
        }
    }

    // With one record the user may edit and one they may not, nothing that
    // changes all of them is offered or done.
    void aSelectionMixingAnEditableAndARefusedRecord()
    {
        SetPref("LASTVIEW", "1");
        SetPref("SORTINFO", "65539");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        // 9 goes to Delta, where the group allows adding only; its row stays.
        session.SelectRows({ "9" });
        view.ChangeGroupOfSelected(GroupUid("Delta"));
        // The moved row stays in the list, with its new group.
        QCOMPARE(session.ListCell("9", RecordColumn::Group), QString("Delta"));

        session.SelectRows({ "Zeta Web", "9" });
        auto menu = view.CreateContextMenu();
        // Both submenus are disabled and empty, since one of the records cannot be edited.
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                QVERIFY(!action->isEnabled());
                QVERIFY(action->menu()->actions().isEmpty());
            }
        }
        ScopedMessages messages;
        view.DeleteItems();
        // The whole delete is refused; neither record is removed.
        QCOMPARE(messages->Texts(),
                 QStringList({ "You don't have privilege to delete selected record(s)." }));
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID IN ('" + m_recordIds["Zeta Web"]
                       + "', '" + m_recordIds["9"] + "')"),
                 2);
        QVERIFY(!session.Record("Zeta Web")->IsRemoved());
    }

    // Moving records to another group needs the right to edit them where they
    // are and the right to add records in the target group; a move into a group
    // that refuses additions is refused and changes nothing.
    void movingIntoAGroupWithoutTheAddRight()
    {
        const std::string archive = m_safe->AddGroup("Archive", 2, true); // edit only
        // The membership row makes the new group one of the account's, so it is listed in the
        // Group submenu.
        m_safe->Exec("INSERT INTO USERGROUPTABLE (GROUPID, USERID) VALUES ('" + archive + "', '" + m_userId
                     + "')");
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        session.SelectRows({ "Zeta Web" });
        auto menu = view.CreateContextMenu();
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->menu()->title() == "Group")
                for (QAction* entry : action->menu()->actions())
                    target = entry->text() == "Archive" ? entry : target;
        }
        QVERIFY(target);
        QVERIFY(target->isEnabled());
        const CRecord* record = session.Record("Zeta Web");
        const CUID before = record->GetGroupUID();
        ScopedMessages messages;
        target->trigger();
        QCOMPARE(messages->Texts(), QStringList({ "You don't have privilege to add record." }));
        // Both the record in memory and the row on the server keep the old group.
        QCOMPARE(record->GetGroupUID(), before);
        QVERIFY(m_safe
                    ->QueryRows("SELECT GROUPUID FROM RECORDTABLE WHERE RECORDID = ?",
                                { m_recordIds["Zeta Web"] })
                    .at(0)
                    .at(0)
                != archive);
    }

    // Menus, tool buttons and the context menu run a command through its one
    // handler; a command without one is disabled everywhere, and setting it
    // enables the command wherever its rule allows.
    void commandsRunThroughOneTable()
    {
        SetPref("LASTVIEW", "1");
        Session session(kUser, kPassword);
        CTessarinDesktopView& view = session.View();
        using Command = CTessarinDesktopView::Command;
        std::unique_ptr<QMenu> menu;
        // The context menu is rebuilt on every lookup, so it reflects the state at the time. The
        // previous menu is replaced, so the returned action is valid only until the next call.
        const auto contextEntry = [&](const QString& text) -> std::pair<bool, QAction*> {
            menu = view.CreateContextMenu();
            for (QAction* action : menu->actions()) {
                if (action->text() == text)
                    return { action->isEnabled(), action };
            }
            return { false, nullptr };
        };
        QAction* edit = view.GetAction(Command::EditItem);
        QVERIFY(view.ToolBar()->actions().contains(edit));
        // An empty handler disables the command even though one record is selected.
        view.SetCommandHandler(Command::EditItem, {}); // as a command without its dialog
        session.SelectRows({ "Zeta Web" });
        QVERIFY(!edit->isEnabled());
        QVERIFY(!contextEntry("&Edit Item...").first);

        std::vector<CRecord*> edited;
        view.SetCommandHandler(Command::EditItem, [&] { edited.push_back(view.GetSelectedRecord()); });
        QVERIFY(edit->isEnabled());
        QVERIFY(contextEntry("&Edit Item...").first);
        contextEntry("&Edit Item...").second->trigger();
        edit->trigger();
        // The context entry and the toolbar action each called the handler once with Zeta Web.
        QCOMPARE(edited, std::vector<CRecord*>(2, session.Record("Zeta Web")));
        // The rule: exactly one selected record.
        session.SelectRows({ "Zeta Web", "9" });
        // Two rows break the one-record rule.
        QVERIFY(!edit->isEnabled());
        QVERIFY(!contextEntry("&Edit Item...").first);

        // The context menu's Delete is the command's, whatever handler it has.
        int deletions = 0;
        view.SetCommandHandler(Command::DeleteItem, [&] { ++deletions; });
        contextEntry("Delete").second->trigger();
        view.GetAction(Command::DeleteItem)->trigger();
        // The context entry and the action both reach the replaced handler: 2 calls.
        QCOMPARE(deletions, 2);

        // The menus' management of types and groups is the selectors' handler.
        QVERIFY(view.GetAction(Command::EditTypes)->isEnabled());
        std::vector<ItemKind> managed;
        // Edit Types and Edit Groups pass their kind to the management handler.
        view.SetManagementHandler([&](ItemKind kind) { managed.push_back(kind); });
        view.GetAction(Command::EditTypes)->trigger();
        view.GetAction(Command::EditGroups)->trigger();
        QVERIFY(managed == std::vector<ItemKind>({ ItemKind::Type, ItemKind::Group }));
        // Without a management handler, the management commands are disabled.
        view.SetManagementHandler({});
        QVERIFY(!view.GetAction(Command::EditGroups)->isEnabled());
    }

    // Not a check: with TESSARIN_SCREENSHOT_DIR set, the main window on the demo
    // safe is saved in every presentation, for people to look at (run it under
    // xvfb-run with QT_QPA_PLATFORM=xcb to see the desktop's fonts).
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the demo safe");
        ApplyApplicationStyle(*qApp);
        m_safe->Recreate({ kMaster, {} });
        SafeSeeder::SeedDemo(m_safe->Admin(), {});
        Session session("alice", CDemoOptions().alicePassword);
        QVERIFY(session.Started());
        CMainFrame& frame = *session.App().GetMainFrame();
        // Fixed size, so the images stay comparable from run to run.
        frame.resize(1180, 720);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CTessarinDesktopView& view = session.View();
        const std::pair<CTessarinDesktopView::Presentation, const char*> shots[] = {
            { CTessarinDesktopView::Panel, "panel" },
            { CTessarinDesktopView::List, "list" },
            { CTessarinDesktopView::Tree, "tree" },
        };
        for (const auto& [presentation, name] : shots) {
            view.SetPresentation(presentation);
            if (presentation == CTessarinDesktopView::Tree)
                view.TreeView()->setCurrentIndex(
                    view.TreeModel()->index(0, 0, view.TreeModel()->index(0, 0)));
            else if (presentation == CTessarinDesktopView::List)
                view.ListView()->selectRow(1);
            else
                view.PanelRecordList()->setCurrentIndex(view.PanelRecordModel()->index(0));
            // Gives the window time to repaint before the grab.
            QTest::qWait(200);
            QVERIFY(frame.grab().save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name))));
        }
        // The list of one type, with a record that has a note and an attachment.
        CRecord* attached = nullptr;
        // Keeps the first record that has an attachment.
        for (CRecord* record : session.Database().GetRecords().Records())
            attached = !attached && record->HasAttachment() ? record : attached;
        QVERIFY(attached);
        view.SetPresentation(CTessarinDesktopView::List);
        // The record's group and type are chosen first, so SelectRecord can find it in the
        // filtered list.
        view.ChooseGroup(attached->GetGroupUID());
        view.ChooseType(attached->GetTypeUID());
        QVERIFY(view.SelectRecord(attached));
        QTest::qWait(200);
        QVERIFY(frame.grab().save(folder + QStringLiteral("/details.png")));
        // A search that matches nothing says so in the empty list.
        view.SetSearchText(QStringLiteral("no such record"));
        QTest::qWait(200);
        QVERIFY(frame.grab().save(folder + QStringLiteral("/empty-filter.png")));
        view.SetSearchText(QString());
        // The smallest the window gets.
        frame.resize(frame.minimumSize());
        QTest::qWait(200);
        QVERIFY(frame.grab().save(folder + QStringLiteral("/smallest.png")));
    }
};

// QTEST_MAIN builds the application and runs the private slots in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestTessarinDesktopView)
#include "TestTessarinDesktopView.moc"
