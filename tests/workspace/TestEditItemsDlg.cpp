// "Edit Types" and "Edit Groups" signed in to a small safe on the test server,
// with the dialogs they open, the choosers and the message boxes answered as a
// person would:
//   Alpha   Web One (with an attachment), Bank A, Bank B (own field layout)
//   Beta    Beta 1, Beta 2, Beta 3
//   Gamma   (empty)
//   types   Web (built in), Bank, Unused
// muser has every right; luser may only add, change and delete records.

#include "SignedInSession.h"
#include "TestServer.h"
#include "app/BasicProgressBar.h"
#include "exchange/Attachments.h"
#include "exchange/VidFile.h"
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/AppStyle.h"
#include "platform/DesktopFiles.h"
#include "platform/EditingDialogs.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/DefineCategoryDlg.h"
#include "workspace/DefineTypeDlg.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/EditItemsDlg.h"
#include "workspace/GetExportPasswordDlg.h"
#include "workspace/GetFileNameDlg.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/WorkspaceBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <set>

// Tests the dialog that lists, adds, edits, duplicates and deletes types and groups against a real
// safe on the test server. Before every test, init calls Seed, which rebuilds the safe so each
// test starts from the same groups, types and records and an empty event log. Each test signs in
// through Session and drives CEditItemsDlg directly or through view commands. The dialogs these
// calls open run their own event loops, so ModalAnswers answers them from a polling timer,
// ScopedMessages supplies queued message-box answers and records the texts, and ChooserAnswers
// returns fixed paths. The checks compare the dialog's list, the loaded database, server rows read
// through TestSafe queries, and counts in the event log; the metatype declarations let QFETCH
// carry MessageAnswer and ItemKind values.
Q_DECLARE_METATYPE(MessageAnswer)
Q_DECLARE_METATYPE(ItemKind)

using Command = CTessarinDesktopView::Command;

namespace {

// Passed as the third argument to SignedInSession and to the TestSafe options, so every sign-in
// and the recreated safe use the same value.
const std::string kMaster = "Manage master";
// Seed gives this account the wider rights and all three seeded groups; Session signs in with it
// unless told otherwise.
const std::string kUser = "muser";
// Seed gives this account narrower rights and only Alpha; the refusal rows use it to reach the "no
// privilege" messages.
const std::string kLimited = "luser";
const std::string kPassword = "Manage-Pass-1";
// Type UIDs as strings, matched against FindType and the TYPETABLE UID column. Seed writes kBank
// and kUnused with these UIDs; it does not write kWeb, so records of that type depend on the
// recreated safe already holding it.
constexpr const char* kWeb = "0000000000000012";
constexpr const char* kBank = "00B0000000000001";
constexpr const char* kUnused = "00B0000000000002";

// Returns an empty array when the file cannot be opened, so a missing backup shows up as a failed
// comparison later rather than as an error here.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses a written vID export, detecting its format from the text itself, and collects the first
// text of every record item. Being a set, it ignores order and collapses duplicate names, which
// matches how the tests build their expected set.
std::set<std::string> RecordNamesIn(const QString& vidPath, const std::string& password)
{
    const std::string text = ReadAll(vidPath).toStdString();
    CVidReader reader(text, DetectFormat(text), password);
    std::set<std::string> names;
    CVidItem item;
    // Next fills the same item again on each call and returns false once the input is used up.
    while (reader.Next(item)) {
        if (item.kind == VidItemKind::Record)
            names.insert(item.texts.at(0));
    }
    return names;
}

// Acts on every modal dialog that comes up while it lives, once per dialog:
// the test's handler gets it and answers it (or leaves it to a later round
// by returning false).
class ModalAnswers
{
public:
    using Handler = std::function<bool(QWidget* dialog)>;

    // A 10 ms timer keeps running inside the nested event loops that modal dialogs start, so
    // answers reach a dialog while the call that opened it is still blocked. The timer is a
    // member, so answering stops as soon as this object goes out of scope.
    explicit ModalAnswers(Handler handler)
        : m_handler(std::move(handler))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Act(); });
        m_timer.start();
    }

private:
    // Runs on each tick. It finds the active modal widget, skips it if it was already handled, and
    // otherwise passes it to the handler.
    void Act()
    {
        // Null when no modal dialog is up; that case returns at once below.
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog destroyed leaves a null pointer: the next one may take its address.
        const auto handled = [&] {
            return std::any_of(m_handled.begin(), m_handled.end(),
                               [&](const QPointer<QWidget>& seen) { return seen == modal; });
        };
        // A dialog that is not yet shown, or is already hidden on its way out, is left for a later
        // tick.
        if (!modal || !modal->isVisible() || handled())
            return;
        // Marked first: a handler may open further dialogs, whose event loops
        // come back here while it runs.
        m_handled.push_back(modal);
        // When the handler declines, the mark is removed so a later tick offers the same dialog
        // again.
        if (!m_handler(modal))
            std::erase(m_handled, QPointer<QWidget>(modal));
    }

    // Receives each new visible modal widget and reports whether it dealt with it.
    Handler m_handler;
    QTimer m_timer;
    // Kept as QPointer so entries for destroyed dialogs read as null instead of dangling.
    std::vector<QPointer<QWidget>> m_handled;
};

// The file and folder choosers answer with fixed paths.
class ChooserAnswers
{
public:
    // The hooks capture this and read saveFile and folder only when a chooser is called, so a test
    // may set those fields after construction. Each call also records its caption.
    ChooserAnswers()
    {
        DesktopFileHooks hooks;
        hooks.chooseSaveFile = [this](QWidget*, const QString& caption, const QString&, const QString&) {
            captions << caption;
            return saveFile;
        };
        hooks.chooseFolder = [this](QWidget*, const QString& caption) {
            captions << caption;
            return folder;
        };
        SetDesktopFileHooks(hooks);
    }
    // Clears the hooks on destruction, so the chooser substitution lasts only for the object's
    // lifetime.
    ~ChooserAnswers() { SetDesktopFileHooks({}); }

    // Both start empty, so a chooser called before a test assigns them gets an empty path.
    QString saveFile, folder;
    // One entry per chooser call, in order; tests use it to tell the single-file and folder
    // backups apart.
    QStringList captions;
};

// Puts the same text in both the password box and the confirmation box so they match, then accepts
// or, with accept false, rejects. It does nothing for any other dialog class.
void AnswerExportPassword(QWidget* dialog, const QString& password, bool accept = true)
{
    auto* ask = qobject_cast<CGetExportPasswordDlg*>(dialog);
    if (!ask)
        return;
    ask->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
    ask->findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(password);
    accept ? ask->accept() : ask->reject();
}

// Answers the dialogs of one class, each one as act does.
template<typename Dialog> ModalAnswers::Handler On(std::function<void(Dialog&)> act)
{
    // Returns false for other classes, so ModalAnswers keeps offering those dialogs on later
    // ticks.
    return [act](QWidget* modal) {
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (dialog)
            act(*dialog);
        return dialog != nullptr;
    };
}

// Takes the first QLineEdit found under the dialog; the group tests rely on that being the name
// box of CDefineCategoryDlg.
QLineEdit* GroupNameBox(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>();
}

} // namespace

// Signs in with the shared password and master value; the default account is the one with all
// rights.
class Session : public SignedInSession
{
public:
    explicit Session(const std::string& account = kUser)
        : SignedInSession(account, kPassword, kMaster)
    {
    }
};

class TestEditItemsDlg : public QObject
{
    Q_OBJECT

private:
    // Settings are redirected into this temporary folder in initTestCase. The folder is removed
    // together with the test object.
    QTemporaryDir m_settings;
    // Root for the backup output; each backup row writes into its own subfolder.
    QTemporaryDir m_files;
    // Created once in initTestCase and reused. Seed recreates its contents before every test.
    std::unique_ptr<TestSafe> m_safe;
    // Group name to UID string, as returned by AddGroup. It is refreshed on each Seed, so tests
    // must not keep UIDs from an earlier test.
    std::map<std::string, std::string> m_groupIds;
    // UID of muser, used to check group membership rows and in-memory members.
    std::string m_userId;

    // The order matters. Seed recreates the safe, adds the groups, then adds the accounts with
    // their groups, then signs in as muser so CDatabaseObj can load. It writes the types, reloads,
    // and then writes records that look those types up. It clears the event log last.
    void Seed()
    {
        m_safe->Recreate({ kMaster, {} });
        m_groupIds.clear();
        for (const char* name : { "Alpha", "Beta", "Gamma" })
            m_groupIds[name] = m_safe->AddGroup(name);
        // The two brace lists are passed as given; muser gets all three groups, and luser gets
        // Alpha only.
        m_userId = m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Beta", "Gamma" });
        m_safe->AddAccount(kLimited, kPassword, { 7, 0, 0, 0 }, { "Alpha" });
        // Both sign-in and load report success as 0.
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        CItemWriter& writer = database.GetItemWriter();
        // The types get fixed UIDs so the constants above can find them. Neither type gets labels
        // here, so their fields keep the labels a new CTypeItem starts with.
        for (const auto& [id, name] : { std::pair { kBank, "Bank" }, std::pair { kUnused, "unused" } }) {
            CTypeItem type;
            type.SetUID(CUID::FromString(id));
            type.SetName(name);
            QVERIFY(writer.AddType(type));
        }
        // Reloading is needed so that FindType in the loop below sees the two types just written.
        QCOMPARE(database.LoadDatabase(), 0);
        struct Seeded
        {
            std::string name, group, type;
        };
        // This gives Alpha three records, Beta three and Gamma none, with Bank used by Bank A,
        // Bank B and Beta 3.
        for (const Seeded& seeded : std::vector<Seeded> { { "Web One", "Alpha", kWeb },
                                                          { "Bank A", "Alpha", kBank },
                                                          { "Bank B", "Alpha", kBank },
                                                          { "Beta 1", "Beta", kWeb },
                                                          { "Beta 2", "Beta", kWeb },
                                                          { "Beta 3", "Beta", kBank } }) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(database.GetTypes().FindType(CUID::FromString(seeded.type)));
            record.SetGroupUID(CUID::FromString(m_groupIds.at(seeded.group)));
            // Field 0 holds the name and field 1 the name plus " user"; for example, "Beta 3" gets
            // "Beta 3 user".
            record.SetFieldText(0, seeded.name);
            record.SetFieldText(1, seeded.name + " user");
            // Bank B alone gets its own field layout, with field 1 labelled "Own label". The
            // layout tests check that it survives type edits.
            if (seeded.name == "Bank B") {
                record.SetHasCustomFields(true);
                record.SetFieldLabel(1, database.GetTypes().FindType(CUID::FromString(kBank)), "Own label");
            }
            QVERIFY(writer.AddRecord(record));
            // The own layout is written with a separate call after the record itself.
            if (seeded.name == "Bank B")
                QVERIFY(
                    writer.WriteCustomFields(record, database.GetTypes().FindType(CUID::FromString(kBank))));
            // The only attachment in the seed. It is why Alpha's backup takes the folder form.
            if (seeded.name == "Web One")
                QVERIFY(StoreAttachmentData(writer, record, "contract.pdf", "attached bytes"));
        }
        // Seeding writes log entries of its own; clearing them lets each test count only what it
        // caused.
        m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
    }

    QString FilePath(const QString& name) const { return QDir(m_files.path()).filePath(name); }

    // Without a description, the count covers every entry with that name; with one, both columns
    // must match. After Beta is deleted, for example, ("Delete record") gives 3 and ("Delete
    // record", "Beta 2") gives 1.
    int64_t LogCount(const std::string& name, const std::string& description = {})
    {
        if (description.empty())
            return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = ?", { name });
        return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = ? AND DESCRIPTION = ?",
                                { name, description });
    }
    int64_t LogEntries() { return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"); }
    // Counts server rows by group UID, independent of what the session holds in memory.
    int64_t RecordsInGroup(const std::string& group)
    {
        return m_safe->QueryInt("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = ?",
                                { m_groupIds.at(group) });
    }
    int64_t TypesNamed(const std::string& name)
    {
        // Names are stored encoded, so the lookup compares against the encoded form of the name.
        return m_safe->QueryInt("SELECT COUNT(*) FROM TYPETABLE WHERE NAME = ?", { m_safe->Encode(name) });
    }
    std::string StoredTypeLabel(const char* type, int field)
    {
        // Columns are numbered from 1 while fields count from 0, so field 1 reads column FIELD2.
        const auto rows = m_safe->QueryRows(
            "SELECT FIELD" + std::to_string(field + 1) + " FROM TYPETABLE WHERE UID = ?", { type });
        // Returns an empty string when no type has that UID, for example after a delete.
        return rows.empty() ? std::string() : m_safe->Decode(rows[0][0]);
    }

    // Counts from the session's loaded records, skipping those marked removed. It shows what the
    // client holds, as opposed to RecordsInGroup, which shows the server.
    static int LiveIn(SignedInSession& session, const CUID& group)
    {
        int n = 0;
        for (CRecord* record : session.Database().GetRecords().Records())
            n += !record->IsRemoved() && record->GetGroupUID() == group;
        return n;
    }

private slots:
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        // Settings are redirected before the safe is created, so neither touches the user's own
        // settings.
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    // Runs before each test function and each data row, so no test depends on another's changes.
    void init() { Seed(); }

    void listsNamesInOrderWithTheirButtons()
    {
        Session session;
        QVERIFY(session.Started());
        // Neither an item without identifier nor a deleted one is listed.
        auto blank = std::make_unique<CTypeItem>();
        blank->SetName("Blank");
        // The blank type and Gamma's removal exist only in memory. They test what the dialog
        // filters, not what the server holds.
        session.Database().GetTypes().Add(std::move(blank));
        session.Database().GetGroups().FindGroup(CUID::FromString(m_groupIds.at("Gamma")))->SetRemoved(true);

        CEditItemsDlg types(ItemKind::Type, session.App(), session.View());
        QCOMPARE(types.windowTitle(), QStringLiteral("Edit Types"));
        QVERIFY(IsEditingDialog(&types));
        const QStringList typeNames = types.Names();
        QVERIFY(typeNames.contains("Bank"));
        QVERIFY(!typeNames.contains("Blank"));
        // The expected order is case-insensitive; the shown list must equal its own sorted copy.
        QStringList sorted = typeNames;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(typeNames, sorted);
        // The visibility checks need the dialog shown, because a child of a hidden window never
        // reports itself as visible.
        types.show();
        // Types have no duplicate button. Edit and delete stay disabled until a name is selected.
        QVERIFY(!types.Button("duplicateButton")->isVisible());
        QVERIFY(!types.Button("editButton")->isEnabled());
        QVERIFY(!types.Button("deleteButton")->isEnabled());
        QVERIFY(session.App().IsEditorOpen());
        QVERIFY(types.SelectName("Bank"));
        QVERIFY(types.Button("editButton")->isEnabled());
        QVERIFY(types.Button("deleteButton")->isEnabled());
        types.hide();

        CEditItemsDlg groups(ItemKind::Group, session.App(), session.View());
        QCOMPARE(groups.windowTitle(), QStringLiteral("Edit Groups"));
        // Exactly these three are listed: the account's personal group appears, and Gamma does
        // not, because it was marked removed above.
        QCOMPARE(groups.Names(),
                 QStringList({ "Alpha", "Beta", QString::fromStdString("Personal-" + kUser) }));
        groups.show();
        QVERIFY(groups.Button("duplicateButton")->isVisible());
        // Duplicate is visible for groups but stays disabled until a group is selected.
        QVERIFY(!groups.Button("duplicateButton")->isEnabled());
        QVERIFY(groups.SelectName("Beta"));
        QVERIFY(groups.Button("duplicateButton")->isEnabled());
    }

    void refusals_data()
    {
        // Each row gives the account, the list kind, the name to select (empty selects nothing),
        // the button to click and the one message expected.
        QTest::addColumn<QString>("account");
        QTest::addColumn<ItemKind>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const QString own = QString::fromStdString("Personal-" + kUser);
        const QString limited = QString::fromStdString(kLimited);
        const QString full = QString::fromStdString(kUser);
        QTest::newRow("new type without the right") << limited << ItemKind::Type << ""
                                                    << "newButton"
                                                    << "You don't have privilege to add type/group.";
        QTest::newRow("new group without the right") << limited << ItemKind::Group << ""
                                                     << "newButton"
                                                     << "You don't have privilege to add type/group.";
        QTest::newRow("edit type without the right") << limited << ItemKind::Type << "Bank"
                                                     << "editButton"
                                                     << "You don't have privilege to edit type/group.";
        QTest::newRow("delete group without the right") << limited << ItemKind::Group << "Alpha"
                                                        << "deleteButton"
                                                        << "You don't have privilege to delete type/group.";
        QTest::newRow("duplicate group without the right") << limited << ItemKind::Group << "Alpha"
                                                           << "duplicateButton"
                                                           << "You don't have privilege to create group.";
        QTest::newRow("edit own personal group") << full << ItemKind::Group << own << "editButton"
                                                 << "You can't edit personal group.";
        QTest::newRow("delete own personal group") << full << ItemKind::Group << own << "deleteButton"
                                                   << "You can't delete personal group.";
        QTest::newRow("duplicate own personal group") << full << ItemKind::Group << own << "duplicateButton"
                                                      << "You can't duplicate personal group.";
    }

    void refusals()
    {
        QFETCH(QString, account);
        QFETCH(ItemKind, kind);
        QFETCH(QString, entry);
        QFETCH(QString, button);
        QFETCH(QString, message);
        ScopedMessages messages;
        Session session(account.toStdString());
        QVERIFY(session.Started());
        CEditItemsDlg dialog(kind, session.App(), session.View());
        dialog.show();
        if (!entry.isEmpty())
            QVERIFY(dialog.SelectName(entry));
        const QStringList before = dialog.Names();
        int dialogsSeen = 0;
        // The handler declines the management dialog itself. Any other modal is counted and
        // rejected, so dialogsSeen must stay 0, showing that the refusal comes before any define
        // dialog opens.
        ModalAnswers answers([&](QWidget* modal) {
            if (modal == &dialog)
                return false;
            ++dialogsSeen;
            qobject_cast<QDialog*>(modal)->reject();
            return true;
        });
        // The button is looked up by object name, which the dialog takes as a char pointer.
        QTest::mouseClick(dialog.Button(button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(messages->Texts(), QStringList { message });
        QCOMPARE(dialogsSeen, 0);
        // A refusal leaves the list, the server and the log as they were.
        QCOMPARE(dialog.Names(), before);
        QCOMPARE(LogEntries(), int64_t(0));
    }

    void newTypeIsWrittenListedAndLogged()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CEditItemsDlg dialog(ItemKind::Type, session.App(), session.View());
        dialog.show();
        // This fills the name and the field-1 label, then accepts; NewItem below blocks until this
        // runs from the timer.
        ModalAnswers answers(On<CDefineTypeDlg>([&](CDefineTypeDlg& define) {
            define.NameBox()->setText(QStringLiteral("Cards"));
            define.LabelBox(1)->setText(QStringLiteral("Number"));
            define.accept();
        }));
        dialog.NewItem();
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(TypesNamed("Cards"), int64_t(1));
        // FindByName returns the base item type, hence the cast.
        const CTypeItem* cards = static_cast<CTypeItem*>(session.Database().GetTypes().FindByName("Cards"));
        QVERIFY(cards);
        QVERIFY(!cards->GetUID().IsNull());
        QCOMPARE(cards->GetFieldText(1), std::string("Number"));
        QVERIFY(dialog.Names().contains("Cards"));
        // The new type becomes the current row of the list.
        QCOMPARE(dialog.List()->currentItem()->text(), QStringLiteral("Cards"));
        // The view's type selector shows each name with its record count, so "Cards (0)" means it
        // holds no records yet.
        QVERIFY(session.View().Bar()->TypeSelector()->findText(QStringLiteral("Cards (0)")) >= 0);
        QCOMPARE(LogCount("Add type", "Cards"), int64_t(1));
        // Adding a type writes exactly one log entry.
        QCOMPARE(LogEntries(), int64_t(1));
    }

    void okWithoutChangeWritesAndLogsNothing()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        // The dialog is never shown here; selecting and editing work on it all the same.
        CEditItemsDlg dialog(ItemKind::Type, session.App(), session.View());
        QVERIFY(dialog.SelectName("Bank"));
        // Accepting with nothing changed must write nothing, log nothing and ask nothing.
        ModalAnswers answers(On<CDefineTypeDlg>([](CDefineTypeDlg& define) { define.accept(); }));
        dialog.EditItem();
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(LogEntries(), int64_t(0));
        QCOMPARE(TypesNamed("Bank"), int64_t(1));
    }

    void renameCreatesASecondType()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CTypeItem* bank = session.Database().GetTypes().FindType(CUID::FromString(kBank));
        CEditItemsDlg dialog(ItemKind::Type, session.App(), session.View());
        QVERIFY(dialog.SelectName("Bank"));
        ModalAnswers answers(On<CDefineTypeDlg>([&](CDefineTypeDlg& define) {
            define.NameBox()->setText(QStringLiteral("Bank Two"));
            define.LabelBox(0)->setText(QStringLiteral("Holder"));
            define.accept();
        }));
        dialog.EditItem();
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(TypesNamed("Bank"), int64_t(1));
        QCOMPARE(TypesNamed("Bank Two"), int64_t(1));
        QCOMPARE(bank->GetName(), std::string("Bank"));
        // "Field 1" is the label field 0 had after Seed, which set no labels of its own.
        QCOMPARE(bank->GetFieldText(0), std::string("Field 1"));
        QCOMPARE(StoredTypeLabel(kBank, 0), std::string("Field 1"));
        QCOMPARE(session.LiveRecord("Bank A")->GetTypeUID(), bank->GetUID());
        QVERIFY(dialog.Names().contains("Bank Two"));
        QVERIFY(dialog.Names().contains("Bank"));
        QCOMPARE(LogCount("Add type", "Bank Two"), int64_t(1));
        QCOMPARE(LogCount("Edit type"), int64_t(0));
    }

    // No to "create a new type instead" changes the type in place: its records
    // without their own field layout follow its labels, the others keep theirs.
    void labelChangeAnsweredNoReachesRecordsWithoutTheirOwnLayout()
    {
        ScopedMessages messages;
        // The No is queued before the session starts; it is used only when the "create a new type
        // instead" question comes up during EditItem.
        messages->QueueAnswer(MessageAnswer::No);
        Session session;
        QVERIFY(session.Started());
        CTypeItem* bank = session.Database().GetTypes().FindType(CUID::FromString(kBank));
        CRecord* plain = session.LiveRecord("Bank A");
        CRecord* own = session.LiveRecord("Bank B");
        QVERIFY(plain && own && own->HasCustomFields());
        // These labels are set in memory only. Field 1 is expected to be replaced by the type's
        // new label, while field 2, which the edit leaves alone, keeps "Kept copy".
        plain->SetFieldLabel(1, bank, "Stale copy");
        plain->SetFieldLabel(2, bank, "Kept copy");
        CEditItemsDlg dialog(ItemKind::Type, session.App(), session.View());
        QVERIFY(dialog.SelectName("Bank"));
        ModalAnswers answers(On<CDefineTypeDlg>([&](CDefineTypeDlg& define) {
            define.LabelBox(1)->setText(QStringLiteral("IBAN"));
            // The mask on field 1 must reach Bank A as well, but not Bank B.
            define.MaskBox(1)->setChecked(true);
            define.accept();
        }));
        dialog.EditItem();
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::CreateNewTypeInstead) });
        QCOMPARE(StoredTypeLabel(kBank, 1), std::string("IBAN"));
        QCOMPARE(bank->GetFieldText(1), std::string("IBAN"));
        QVERIFY(bank->IsMasked(1));
        QCOMPARE(plain->GetFieldLabel(1, bank, false), std::string("IBAN"));
        QVERIFY(plain->IsMasked(1));
        QCOMPARE(plain->GetFieldLabel(2, bank, false), std::string("Kept copy"));
        // Bank B has its own layout, so it keeps "Own label" and stays unmasked.
        QCOMPARE(own->GetFieldLabel(1, bank, false), std::string("Own label"));
        QVERIFY(!own->IsMasked(1));
        QCOMPARE(LogCount("Edit type", "Bank"), int64_t(1));
        // A single "Edit type" entry is written, with no entries for the records.
        QCOMPARE(LogEntries(), int64_t(1));
    }

    void yesToANewTypeInsteadOpensAnEmptyDialog()
    {
        ScopedMessages messages;
        messages->QueueAnswer(MessageAnswer::Yes);
        Session session;
        QVERIFY(session.Started());
        CEditItemsDlg dialog(ItemKind::Type, session.App(), session.View());
        QVERIFY(dialog.SelectName("Bank"));
        QStringList namesShown;
        QStringList secondLabels;
        // On the first call the handler changes label 3 and accepts, which triggers the question.
        // The queued Yes then opens a second define dialog, which is rejected after its state is
        // recorded.
        ModalAnswers answers(On<CDefineTypeDlg>([&](CDefineTypeDlg& define) {
            namesShown << define.NameBox()->text();
            if (namesShown.size() == 1) {
                define.LabelBox(3)->setText(QStringLiteral("Edited first"));
                define.accept();
            } else {
                secondLabels << define.LabelBox(3)->text();
                define.reject();
            }
        }));
        dialog.EditItem();
        // Polls until the second define dialog has been seen.
        QTRY_COMPARE(namesShown.size(), 2);
        // The second dialog starts with an empty name and label 3 back at "Field 4", so nothing
        // typed into the first carries over.
        QCOMPARE(namesShown, QStringList({ "Bank", "" }));
        QCOMPARE(secondLabels, QStringList { "Field 4" });
        // Neither dialog changed Bank on the server, and nothing was logged.
        QCOMPARE(StoredTypeLabel(kBank, 3), std::string("Field 4"));
        QCOMPARE(LogEntries(), int64_t(0));
    }

    void deletingATypeWithoutRecordsAsksOnce()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CEditItemsDlg dialog(ItemKind::Type, session.App(), session.View());
        QVERIFY(dialog.SelectName("unused"));
        dialog.DeleteItem();
        // One question only, with No as the default and Yes/No buttons; no answer is queued here,
        // and the type is still deleted.
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::ConfirmDeleteType) });
        QVERIFY(messages->Requests().front().noIsDefault);
        QCOMPARE(messages->Requests().front().buttons, MessageButtons::YesNo);
        QCOMPARE(TypesNamed("unused"), int64_t(0));
        QVERIFY(session.Database().GetTypes().FindType(CUID::FromString(kUnused))->IsRemoved());
        QVERIFY(!dialog.Names().contains("unused"));
        // The deleted name leaves the list along with the selection, so delete is disabled again.
        QVERIFY(!dialog.Button("deleteButton")->isEnabled());
        QCOMPARE(LogCount("Delete type", "unused"), int64_t(1));
        // Bank records are untouched, because the deleted type had none.
        QCOMPARE(LogCount("Delete record"), int64_t(0));
    }

    void deletingAGroupAsksTwice_data()
    {
        // Answers are used in order: the first for the warning, the second for the confirmation
        // that follows a Yes.
        QTest::addColumn<QList<MessageAnswer>>("answers");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("No at the warning") << QList<MessageAnswer> { MessageAnswer::No } << false;
        QTest::newRow("Yes, then No")
            << QList<MessageAnswer> { MessageAnswer::Yes, MessageAnswer::No } << false;
        QTest::newRow("Yes, then Yes")
            << QList<MessageAnswer> { MessageAnswer::Yes, MessageAnswer::Yes } << true;
    }

    void deletingAGroupAsksTwice()
    {
        QFETCH(QList<MessageAnswer>, answers);
        QFETCH(bool, deleted);
        ScopedMessages messages;
        for (MessageAnswer answer : answers)
            messages->QueueAnswer(answer);
        // Nests Beta under Alpha on the server before sign-in, so the loaded Alpha contains Beta
        // and the delete has a nesting link to clear.
        m_safe->Exec("INSERT INTO GROUPSUBGROUPTABLE VALUES ('" + m_groupIds.at("Alpha") + "', '"
                     + m_groupIds.at("Beta") + "')");
        Session session;
        QVERIFY(session.Started());
        const CUID beta = CUID::FromString(m_groupIds.at("Beta"));
        const CCategoryItem* alpha
            = session.Database().GetGroups().FindGroup(CUID::FromString(m_groupIds.at("Alpha")));
        QVERIFY(alpha->ContainsSubgroup(m_groupIds.at("Beta")));
        // Beta is made the view's current group, so deleting it must move the view elsewhere.
        session.View().ChooseGroup(beta);
        CEditItemsDlg dialog(ItemKind::Group, session.App(), session.View());
        QVERIFY(dialog.SelectName("Beta"));
        dialog.DeleteItem();
        QStringList expected { LoadString(StringId::DeleteGroupWarning) };
        // The confirmation question only appears after a Yes to the warning.
        if (answers.size() > 1)
            expected << LoadString(StringId::ConfirmDeleteGroup);
        QCOMPARE(messages->Texts(), expected);
        const MessageRequest& warning = messages->Requests().front();
        QCOMPARE(warning.caption, QStringLiteral("Delete Confirmation"));
        // The warning offers a third button, Backup, which the next test uses.
        QCOMPARE(warning.buttons, MessageButtons::YesNoBackup);
        QVERIFY(warning.text.contains(QChar(0x2013))); // the en dash
        // Beta's three seeded records are kept unless the delete went through, checked on the
        // server and then in memory.
        QCOMPARE(RecordsInGroup("Beta"), int64_t(deleted ? 0 : 3));
        QCOMPARE(LiveIn(session, beta), deleted ? 0 : 3);
        QCOMPARE(dialog.Names().contains("Beta"), !deleted);
        QCOMPARE(LogCount("Delete record"), int64_t(deleted ? 3 : 0));
        QCOMPARE(LogCount("Delete record", "Beta 2"), int64_t(deleted ? 1 : 0));
        QCOMPARE(LogCount("Delete group", "Beta"), int64_t(deleted ? 1 : 0));
        // The group selector shows "Beta (3)" as long as the group and its three records remain.
        QCOMPARE(session.View().Bar()->GroupSelector()->findText(QStringLiteral("Beta (3)")) >= 0, !deleted);
        if (!deleted)
            return;
        QVERIFY(session.View().GetCurrentGroup() != beta);
        // Memory follows the server's cascades: no group nests it, nobody belongs to it.
        QVERIFY(!alpha->ContainsSubgroup(m_groupIds.at("Beta")));
        QVERIFY(!session.App().GetCurrentUser()->HasGroupId(m_groupIds.at("Beta")));
        // The delete reported its progress in the record-deletion mode.
        QCOMPARE(CBasicProgressBar::LastMode(), int(CBasicProgressBar::DeleteRecords));
        // Another client sees none of it after its next load.
        CDatabaseObj other;
        QCOMPARE(other.LoadDatabase(), 0);
        QVERIFY(!other.GetGroups().FindGroup(beta));
        for (CRecord* record : other.GetRecords().Records())
            QVERIFY(record->GetGroupUID() != beta);
    }

    // "Backup" writes the records first: one vID file, or a vID5 folder when a
    // record has an attachment; each one reads back. Cancelling any question
    // of the backup deletes nothing.
    void backupBeforeDeleting_data()
    {
        // The protected row uses a password containing a quote and a semicolon. The cancelled row
        // rejects the password dialog.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("cancelPassword");
        QTest::newRow("no attachments: a vID file") << "Beta"
                                                    << "" << false;
        QTest::newRow("no attachments, protected") << "Beta"
                                                   << "Bk\"p;w" << false;
        QTest::newRow("an attachment: a vID5 folder") << "Alpha"
                                                      << "" << false;
        QTest::newRow("password dialog cancelled") << "Beta"
                                                   << "" << true;
    }

    void backupBeforeDeleting()
    {
        QFETCH(QString, group);
        QFETCH(QString, password);
        QFETCH(bool, cancelPassword);
        // Alpha holds the only attachment, so its backup must take the folder form.
        const bool folder = group == QStringLiteral("Alpha");
        ScopedMessages messages;
        // Backup answers the warning; no confirmation question follows.
        messages->QueueAnswer(MessageAnswer::Backup);
        Session session;
        QVERIFY(session.Started());
        ChooserAnswers choosers;
        // Each case writes into a folder of its own.
        const QString folderPath = FilePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folderPath));
        choosers.saveFile = QDir(folderPath).filePath(group + QStringLiteral(".vid"));
        choosers.folder = folderPath;
        // The name dialog gets "Kept", and the password dialog gets the row's password, rejected
        // when cancelPassword is set. Other dialogs are declined.
        ModalAnswers answers([&](QWidget* modal) {
            if (auto* name = qobject_cast<CGetFileNameDlg*>(modal)) {
                name->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Kept"));
                name->accept();
                return true;
            }
            if (qobject_cast<CGetExportPasswordDlg*>(modal)) {
                AnswerExportPassword(modal, password, !cancelPassword);
                return true;
            }
            return false;
        });
        CEditItemsDlg dialog(ItemKind::Group, session.App(), session.View());
        QVERIFY(dialog.SelectName(group));
        const std::string groupName = group.toStdString();
        const int64_t before = RecordsInGroup(groupName);
        std::set<std::string> expected;
        // The expected set is the first field of every loaded record in the group, the same thing
        // RecordNamesIn reads back from the file.
        for (CRecord* record : session.Database().GetRecords().Records()) {
            if (record->GetGroupUID().ToString() == m_groupIds.at(groupName))
                expected.insert(record->GetFieldText(0));
        }
        dialog.DeleteItem();
        // Exactly one chooser is used: the folder chooser for the folder form, the save-file
        // chooser for a single file.
        QCOMPARE(choosers.captions,
                 QStringList { folder ? QStringLiteral("Choose the location...")
                                      : QStringLiteral("Export File") });
        // Backup asks no second question.
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::DeleteGroupWarning) });
        // A cancelled password means no file at the chosen path, no records deleted, the group
        // still listed, and nothing logged.
        if (cancelPassword) {
            QCOMPARE(RecordsInGroup(groupName), before);
            QVERIFY(dialog.Names().contains(group));
            QVERIFY(!QFile::exists(choosers.saveFile));
            QCOMPARE(LogEntries(), int64_t(0));
            return;
        }
        QCOMPARE(RecordsInGroup(groupName), int64_t(0));
        // For the folder form, the name "Kept" gives a folder "Kept.vid" inside the chosen folder.
        // That folder holds a file of the same name and a "Files" subfolder.
        const QString kept = QDir(folderPath).filePath(QStringLiteral("Kept.vid"));
        // For a single file, the file lands at the chooser's path, for example .../Beta.vid.
        const QString vid = folder ? QDir(kept).filePath(QStringLiteral("Kept.vid")) : choosers.saveFile;
        const std::string text = ReadAll(vid).toStdString();
        // The folder form is expected to hold Vid4 text and the single file Vid3.
        QCOMPARE(DetectFormat(text), folder ? ExchangeFormat::Vid4 : ExchangeFormat::Vid3);
        QCOMPARE(RecordNamesIn(vid, password.toStdString()), expected);
        // With a password, a record name must not appear as plain text in the file.
        if (!password.isEmpty())
            QVERIFY(!ReadAll(vid).contains("Beta 1"));
        if (folder)
            QCOMPARE(QDir(QDir(kept).filePath(QStringLiteral("Files"))).entryList(QDir::Files).size(), 1);
        // One "Delete record" entry per backed-up record: 3 for either group.
        QCOMPARE(LogCount("Delete record"), int64_t(expected.size()));
    }

    void aFailedServerDeletionKeepsEverything()
    {
        ScopedMessages messages;
        // Two Yes answers let the delete get past both the warning and the confirmation.
        messages->QueueAnswer(MessageAnswer::Yes);
        messages->QueueAnswer(MessageAnswer::Yes);
        Session session;
        QVERIFY(session.Started());
        const CUID beta = CUID::FromString(m_groupIds.at("Beta"));
        // Another client deletes the group first.
        m_safe->Exec("DELETE FROM GROUPTABLE WHERE UID = '" + m_groupIds.at("Beta") + "'");
        CEditItemsDlg dialog(ItemKind::Group, session.App(), session.View());
        QVERIFY(dialog.SelectName("Beta"));
        dialog.DeleteItem();
        // The last message shown must be the generic failure text.
        QCOMPARE(messages->LastText(), LoadString(StringId::OperationFailed));
        QVERIFY(dialog.Names().contains("Beta"));
        // After the failure, the group and its three records stay live in memory, the group is
        // still listed, and nothing is logged.
        QCOMPARE(LiveIn(session, beta), 3);
        QVERIFY(!session.Database().GetGroups().FindGroup(beta)->IsRemoved());
        QCOMPARE(LogEntries(), int64_t(0));
    }

    void newGroupHasTheUserAsMember()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CEditItemsDlg dialog(ItemKind::Group, session.App(), session.View());
        ModalAnswers answers(On<CDefineCategoryDlg>([&](CDefineCategoryDlg& define) {
            GroupNameBox(&define)->setText(QStringLiteral("Delta"));
            define.accept();
        }));
        dialog.NewItem();
        QVERIFY(messages->Texts().isEmpty());
        auto* delta = static_cast<CCategoryItem*>(session.Database().GetGroups().FindByName("Delta"));
        QVERIFY(delta);
        // The creator's membership is written to the server as a USERGROUPTABLE row. The in-memory
        // user gains the group too.
        QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID = ? AND USERID = ?",
                                  { delta->GetUID().ToString(), m_userId }),
                 int64_t(1));
        QVERIFY(session.App().GetCurrentUser()->HasGroupId(delta->GetUID().ToString()));
        QVERIFY(dialog.Names().contains("Delta"));
        // The new group shows in the view's selector with a count of 0.
        QVERIFY(session.View().Bar()->GroupSelector()->findText(QStringLiteral("Delta (0)")) >= 0);
        QCOMPARE(LogCount("Add group", "Delta"), int64_t(1));
    }

    void duplicateWhoseCopyNameExistsStaysInTheDialog()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        // The clashing name is added on the server after sign-in, so the session loaded it without
        // that group.
        m_safe->AddGroup("Alpha-Copy");
        CEditItemsDlg dialog(ItemKind::Group, session.App(), session.View());
        QVERIFY(dialog.SelectName("Alpha"));
        QString offered;
        bool stayedOpen = false;
        // All of this happens in one handler call. The first accept of the offered name must be
        // refused, leaving the dialog visible; the name is then changed and the dialog accepted
        // again.
        ModalAnswers answers(On<CDefineCategoryDlg>([&](CDefineCategoryDlg& define) {
            offered = GroupNameBox(&define)->text();
            define.accept();
            stayedOpen = define.isVisible();
            GroupNameBox(&define)->setText(QStringLiteral("Alpha Twin"));
            define.accept();
        }));
        dialog.DuplicateItem();
        // The offered name is the source name with "-Copy" appended.
        QCOMPARE(offered, QStringLiteral("Alpha-Copy"));
        QVERIFY(stayedOpen);
        QCOMPARE(messages->Texts(), QStringList { "Group name already exists." });
        auto* twin = static_cast<CCategoryItem*>(session.Database().GetGroups().FindByName("Alpha Twin"));
        QVERIFY(twin);
        const CCategoryItem* alpha
            = session.Database().GetGroups().FindGroup(CUID::FromString(m_groupIds.at("Alpha")));
        QVERIFY(twin->GetUID() != alpha->GetUID());
        // The copy gets a new UID but Alpha's record permission, and it includes muser as a
        // member.
        QCOMPARE(twin->GetRecordPermission(), alpha->GetRecordPermission());
        QVERIFY(twin->ContainsMember(m_userId));
        QCOMPARE(LogCount("Add group", "Alpha Twin"), int64_t(1));
    }

    void editGroupIsWrittenAndLogged()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CEditItemsDlg dialog(ItemKind::Group, session.App(), session.View());
        // Gamma is used because it has no records, so its selector entry should read "(0)" after
        // the rename.
        QVERIFY(dialog.SelectName("Gamma"));
        QString shownName;
        ModalAnswers answers(On<CDefineCategoryDlg>([&](CDefineCategoryDlg& define) {
            shownName = GroupNameBox(&define)->text();
            GroupNameBox(&define)->setText(QStringLiteral("Aardvark"));
            define.accept();
        }));
        dialog.EditItem();
        QCOMPARE(shownName, QStringLiteral("Gamma"));
        // "Aardvark" sorts first and stays selected after the rename.
        QCOMPARE(dialog.Names().first(), QStringLiteral("Aardvark"));
        QCOMPARE(dialog.List()->currentItem()->text(), QStringLiteral("Aardvark"));
        QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE NAME = ?",
                                  { m_safe->Encode("Aardvark") }),
                 int64_t(1));
        QCOMPARE(LogCount("Edit group", "Aardvark"), int64_t(1));
        QVERIFY(session.View().Bar()->GroupSelector()->findText(QStringLiteral("Aardvark (0)")) >= 0);
    }

    // The commands that open management: the menus, the New Type tool button
    // and the record editor's type box.
    void theMainViewAndTheEditorOpenIt()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CTessarinDesktopView& view = session.View();
        QList<ItemKind> opened;
        {
            // Accepting each management dialog lets RunCommand return. The inner scope ends this
            // answerer before the next block starts its own.
            ModalAnswers answers([&](QWidget* modal) {
                auto* manage = qobject_cast<CEditItemsDlg*>(modal);
                if (!manage)
                    return false;
                opened << manage->GetKind();
                manage->accept();
                return true;
            });
            QVERIFY(view.GetAction(Command::EditTypes)->isEnabled());
            view.RunCommand(Command::EditTypes);
            view.RunCommand(Command::EditGroups);
        }
        QCOMPARE(opened, QList<ItemKind>({ ItemKind::Type, ItemKind::Group }));

        {
            // The NewType command opens the define dialog directly, without the list.
            ModalAnswers answers(On<CDefineTypeDlg>([&](CDefineTypeDlg& define) {
                define.NameBox()->setText(QStringLiteral("Tool Type"));
                define.accept();
            }));
            QVERIFY(view.GetAction(Command::NewType)->isEnabled());
            view.RunCommand(Command::NewType);
        }
        QCOMPARE(TypesNamed("Tool Type"), int64_t(1));
        QVERIFY(view.Bar()->TypeSelector()->findText(QStringLiteral("Tool Type (0)")) >= 0);

        // In the editor: the type box's last entry opens type management and
        // the box shows what it left.
        CDetailViewDlg editor(view, session.Database(), session.App().GetCurrentUser());
        // Bank A is opened, so the type box starts on Bank.
        editor.OpenEdit(session.LiveRecord("Bank A"));
        auto* types = editor.findChild<QComboBox*>(QStringLiteral("typeBox"));
        // The last entry of the type box is the one that opens type management.
        QCOMPARE(types->itemText(types->count() - 1), QStringLiteral("Edit Types..."));
        {
            ModalAnswers answers([&](QWidget* modal) {
                if (auto* define = qobject_cast<CDefineTypeDlg*>(modal)) {
                    define->NameBox()->setText(QStringLiteral("From Editor"));
                    define->accept();
                    return true;
                }
                auto* manage = qobject_cast<CEditItemsDlg*>(modal);
                if (!manage)
                    return false;
                // Not from here: this answerer's timer does not fire again
                // while it runs, and New opens a dialog of its own.
                QTimer::singleShot(0, manage, [manage] {
                    manage->NewItem();
                    manage->accept();
                });
                return true;
            });
            // Setting the index alone does not emit activated, which Qt sends only for user
            // choices, so it is emitted by hand to trigger the editor.
            types->setCurrentIndex(types->count() - 1);
            emit types->activated(types->count() - 1);
        }
        // The type created from the editor is added to the box, while the box's current text goes
        // back to Bank.
        QVERIFY(types->findText(QStringLiteral("From Editor")) >= 0);
        QCOMPARE(types->currentText(), QStringLiteral("Bank"));
    }

    // Not a check: with TESSARIN_SCREENSHOT_DIR set, the two lists and "Define
    // Type" are saved for people to look at.
    void screenshots()
    {
        // With the variable unset or empty, the test is skipped.
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the dialogs");
        // The application style is applied so the images look as the application would.
        ApplyApplicationStyle(*qApp);
        Session session;
        QVERIFY(session.Started());
        // Each widget is shown and saved once it is exposed on screen, so the grab contains
        // painted content; it is hidden again afterwards.
        const auto save = [&](QWidget& widget, const char* file) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            QVERIFY(widget.grab().save(QDir(folder).filePath(QLatin1String(file))));
            widget.hide();
        };
        CEditItemsDlg types(ItemKind::Type, session.App(), session.View());
        QVERIFY(types.SelectName("Bank"));
        save(types, "edit-types.png");
        CEditItemsDlg groups(ItemKind::Group, session.App(), session.View());
        QVERIFY(groups.SelectName("Beta"));
        save(groups, "edit-groups.png");
        // These changes to Bank are made in memory only, for the picture; nothing is written to
        // the server.
        CTypeItem* bank = session.Database().GetTypes().FindType(CUID::FromString(kBank));
        bank->SetFieldText(0, "Account holder");
        bank->SetFieldText(1, "IBAN");
        bank->SetFieldText(2, "PIN");
        bank->SetMasks(0x4);
        bank->SetIcon(7);
        CDefineTypeDlg define(*bank, session.Database(), session.View());
        save(define, "define-type.png");
    }
};

// Creates the application object and runs the private slots in order; the moc include is needed
// because a Q_OBJECT class is declared in this file.
QTEST_MAIN(TestEditItemsDlg)
#include "TestEditItemsDlg.moc"
