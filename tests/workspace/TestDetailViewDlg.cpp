/*
 * Drives the record editor through the desktop view's commands, against a safe rebuilt before
 * every test with three groups, one account and four records. A test signs in a Session and
 * selects a record. It then runs a command through RunWithEditor, which waits for the modal
 * editor, acts on it and cancels whatever is left open. Checks then compare the message log, live
 * records, server rows and event-log counts. Other tests build the editor directly with OpenNew,
 * OpenEdit or OpenDuplicate. The static FileChooser hook set by attachmentButton is reset in
 * cleanup.
 */
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/DateForms.h"
#include "model/ItemLists.h"
#include "platform/AppStyle.h"
#include "platform/EditingDialogs.h"
#include "platform/OneInstance.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/AutoFillRules.h"
#include "workspace/ChooseIconDlg.h"
#include "workspace/CustomRecordDlg.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/EntryLimit.h"
#include "workspace/GeneratePasswordDlg.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/WorkspaceBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <map>

// The record editor and the commands that open it, signed in to a small safe
// on the test server:
//   Alpha   (all rights)                 Bank of Nowhere (with note, icon 7 and an attachment), Zeta Web
//   Delta   (own rights: add only)       Delta Web
//   Epsilon (own rights: edit only)      Epsilon Web

namespace {

// kMaster, kUser and kPassword create the safe and account in Seed and sign in every Session; they
// must stay in step.
const std::string kMaster = "Editor master 2024";
const std::string kUser = "eduser";
const std::string kPassword = "Ed-Pass-2024";
// kBank and kWeb are the type identifiers the seeded records take their types from; the kWeb type
// appears as "Web Login" in the editor's type box.
constexpr const char* kBank = "0000000000000011";
constexpr const char* kWeb = "0000000000000012";
// Every seeded record holds this in field 9. Saving without a change keeps it, while any saved
// change replaces it with ExpectedStamp.
const std::string kOldDate = "March 14, 2024";
// Saved as Bank of Nowhere's attachment; duplicateCopiesEverything expects the copy's attachment
// row to hold the same bytes.
const std::string kAttachmentBytes = "attached contents";

using Mode = CDetailViewDlg::Mode;
using Command = CTessarinDesktopView::Command;

// Today's stamp as other clients write it: English month, two-digit day, year.
std::string ExpectedStamp()
{
    // Builds the stamp with an English month name whatever the default locale, the day padded to
    // two digits and the year in four, so day 5 appears as "05".
    const QDate today = QDate::currentDate();
    return QStringLiteral("%1 %2, %3")
        .arg(QLocale(QLocale::English).monthName(today.month()))
        .arg(today.day(), 2, 10, QLatin1Char('0'))
        .arg(today.year())
        .toStdString();
}

// Types the text key by key as a keyboard would, characters beyond ASCII included.
void TypeText(QWidget* box, const QString& text)
{
    // Sends one key event per character, with the character as the event text. Each character
    // reaches the entry limiter as typed input, one at a time, not as a single setText, and
    // entryLimits depends on that to find the exact byte where typing stops.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template<typename T> T* Part(const QWidget& editor, const char* name)
{
    // Looks up a child widget of the given type by object name; a wrong name or type yields
    // nullptr.
    return editor.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// Signed in with the editor tests' master password.
class Session : public SignedInSession
{
public:
    // Fixes the master password so tests pass only the account and password.
    Session(const std::string& account, const std::string& password)
        : SignedInSession(account, password, kMaster)
    {
    }
};

class TestDetailViewDlg : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    std::unique_ptr<TestSafe> m_safe;
    std::string m_userId;
    // Group names map to the identifier strings AddGroup returned, and the seeded records' first
    // field maps to their identifier strings. Both are cleared and refilled by every Seed.
    std::map<std::string, std::string> m_groupIds;
    std::map<std::string, std::string> m_recordIds;

    // Rebuilds the safe for each test. Alpha, Delta and Epsilon are created, then an account with
    // access to all three, then the records written through one loaded CDatabaseObj.
    void Seed()
    {
        m_safe->Recreate({ kMaster, {} });
        m_groupIds.clear();
        m_recordIds.clear();
        m_groupIds["Alpha"] = m_safe->AddGroup("Alpha");
        m_groupIds["Delta"] = m_safe->AddGroup("Delta", 1, true);
        m_groupIds["Epsilon"] = m_safe->AddGroup("Epsilon", 2, true);
        m_userId = m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Delta", "Epsilon" });

        // One record to write: its group name, its type identifier, and field texts in order from
        // field 0.
        struct Seed
        {
            const char* group;
            const char* type;
            std::vector<std::string> fields;
        };
        const std::vector<Seed> records {
            { "Alpha", kBank, { "Bank of Nowhere", "12345678", "Nowhere Bank" } },
            { "Alpha", kWeb, { "Zeta Web", "zed", "s3cret!" } },
            { "Delta", kWeb, { "Delta Web", "dw" } },
            { "Epsilon", kWeb, { "Epsilon Web", "ew" } },
        };
        // Signs in before loading, and both must return 0 before any record is written.
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        CItemWriter& writer = database.GetItemWriter();
        for (const Seed& seed : records) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(database.GetTypes().FindType(CUID::FromString(seed.type)));
            record.SetGroupUID(CUID::FromString(m_groupIds.at(seed.group)));
            for (std::size_t i = 0; i < seed.fields.size(); ++i)
                record.SetFieldText(int(i), seed.fields[i]);
            // Field 9 is overwritten with the old date after the given fields, so every seeded
            // record starts with the same last-change text.
            record.SetFieldText(9, kOldDate);
            if (seed.fields[0] == "Bank of Nowhere") {
                // Stored with CRLF; editWithoutChangeWritesNothing expects the editor to show a
                // plain newline while memory keeps CRLF after an unchanged OK.
                record.SetNote("first line\r\nsecond line");
                record.SetIcon(7);
                record.UpdateCustomFlag(database.GetTypes().FindType(CUID::FromString(seed.type)));
            }
            QVERIFY(writer.AddRecord(record));
            // The attachment is saved only after AddRecord has written the record. UpdateRecord
            // then writes the record again so the row carries the attachment's name and key.
            if (seed.fields[0] == "Bank of Nowhere") {
                record.SetAttachmentName("statement.pdf");
                record.SetAttachmentKey("0123456789abcdef");
                QVERIFY(writer.SaveAttachment(record, kAttachmentBytes));
                QVERIFY(writer.UpdateRecord(record));
            }
            // Keyed by the first field, so tests refer to records by their display name.
            m_recordIds[seed.fields[0]] = record.GetUID().ToString();
        }
    }

    // Count runs a single-value query. Logged counts event-log rows whose NAME starts with the
    // given text, so Logged("Add record") counts every add entry.
    int64_t Count(const std::string& sql) { return m_safe->QueryInt(sql); }
    int64_t RecordRows() { return Count("SELECT COUNT(*) FROM RECORDTABLE"); }
    int64_t Logged(const char* name)
    {
        return Count(std::string("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME LIKE '") + name + "%'");
    }
    // The stored row of a record, every column as the server holds it.
    std::vector<std::string> StoredRow(const std::string& id)
    {
        // Returns every column of the record's row, so a before-and-after comparison catches any
        // write. at(0) throws if the row is gone.
        return m_safe->QueryRows("SELECT * FROM RECORDTABLE WHERE RECORDID = ?", { id }).at(0);
    }
    CUID GroupUid(const std::string& name) { return CUID::FromString(m_groupIds.at(name)); }

    // Selects the record in the view as a click would.
    static void Select(Session& session, const std::string& name)
    {
        // The record's group is chosen first so the record is in the shown list before
        // SelectRecord is asked to select it.
        CRecord* record = session.LiveRecord(name);
        QVERIFY2(record, name.c_str());
        session.View().ChooseGroup(record->GetGroupUID());
        QVERIFY(session.View().SelectRecord(record));
    }

    // Runs the command; while the editor is up, act on it as a person would.
    // An editor still open afterwards is cancelled, so a failed check never hangs.
    static bool RunWithEditor(Session& session, Command command, std::function<void(CDetailViewDlg&)> act)
    {
        // Wraps a view command as the trigger, so command-based tests share the polling below.
        return RunWithEditor([&session, command] { session.View().RunCommand(command); }, std::move(act));
    }

    static bool RunWithEditor(const std::function<void()>& trigger, std::function<void(CDetailViewDlg&)> act)
    {
        // A 10 ms timer polls for the editor while the trigger's modal loop runs, because trigger
        // does not return until the editor closes. On the first visible editor, polling stops, act
        // runs, and an editor still open is rejected so trigger can return. The result is false
        // when the trigger never opened an editor, for example when a command is refused first.
        bool opened = false;
        QTimer poll; // stops with this call, so it never acts on a later test's editor
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* editor = qobject_cast<CDetailViewDlg*>(QApplication::activeModalWidget());
            // The opened flag ignores a tick already queued before poll.stop took effect, so act
            // never runs twice.
            if (!editor || !editor->isVisible() || opened)
                return;
            opened = true;
            poll.stop();
            act(*editor);
            if (editor->isVisible())
                editor->reject();
        });
        poll.start();
        trigger();
        return opened;
    }

private slots:
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    // Every test gets a freshly seeded safe.
    void init() { Seed(); }
    // FileChooser() returns an assignable static hook. Resetting it after each test stops
    // attachmentButton's fake chooser from answering later tests.
    void cleanup() { CDetailViewDlg::FileChooser() = nullptr; }

    // The same new-record flow is checked in each of the view's three presentations.
    void newRecordInEachPresentation_data()
    {
        QTest::addColumn<int>("presentation");
        QTest::newRow("panel") << int(CTessarinDesktopView::Panel);
        QTest::newRow("list") << int(CTessarinDesktopView::List);
        QTest::newRow("tree") << int(CTessarinDesktopView::Tree);
    }

    void newRecordInEachPresentation()
    {
        QFETCH(int, presentation);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CTessarinDesktopView& view = session.View();
        view.SetPresentation(CTessarinDesktopView::Presentation(presentation));
        // The group and type chosen in the view are what the new editor preselects.
        view.ChooseGroup(GroupUid("Alpha"));
        view.ChooseType(CUID::FromString(kWeb));
        const int64_t rows = RecordRows();

        QVERIFY(!view.IsEditorOpen());
        const bool opened = RunWithEditor(session, Command::NewItem, [&view](CDetailViewDlg& editor) {
            QVERIFY(view.IsEditorOpen()); // what the reload question asks
            QCOMPARE(editor.GetMode(), Mode::New);
            QCOMPARE(Part<QComboBox>(editor, "typeBox")->currentText(), QString("Web Login"));
            QCOMPARE(Part<QComboBox>(editor, "groupBox")->currentText(), QString("Alpha"));
            QVERIFY(!Part<QPushButton>(editor, "deleteButton")->isEnabled());
            QCOMPARE(Part<QPushButton>(editor, "autofillButton")->isEnabled(),
                     IsAutoFillBuilt()); // the auto-fill type
            // Only the name and user boxes are filled; field 9 is left for the save to stamp.
            QTest::keyClicks(editor.ValueBox(0), "Fresh Entry");
            QTest::keyClicks(editor.ValueBox(1), "fresh-user");
            editor.accept();
        });
        QVERIFY(opened);
        QVERIFY(messages->Texts().isEmpty());
        // OK adds one row with the new identifier, logs one "Add record", stamps today's date,
        // keeps group Alpha and selects the new record in the view.
        CRecord* added = session.LiveRecord("Fresh Entry");
        QVERIFY(added);
        QCOMPARE(view.GetSelectedRecord(), added);
        QCOMPARE(RecordRows(), rows + 1);
        QCOMPARE(
            Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID = '" + added->GetUID().ToString() + "'"),
            1);
        QCOMPARE(Logged("Add record"), 1);
        QCOMPARE(added->GetFieldText(9), ExpectedStamp());
        QCOMPARE(added->GetGroupUID(), GroupUid("Alpha"));
    }

    void emptyNewRecordWritesNothing_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("nothing typed") << QString() << false;
        // A note alone would be dropped: the user is told and keeps it.
        QTest::newRow("a note alone") << QString("a note alone is no record") << true;
    }

    // Nothing typed: OK closes and writes nothing. A note alone: OK shows NewRecordWithoutValues
    // and keeps the editor open with the note. In neither case do rows, memory or the add log
    // change.
    void emptyNewRecordWritesNothing()
    {
        QFETCH(QString, note);
        QFETCH(bool, staysOpen);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        session.View().ChooseGroup(GroupUid("Alpha"));
        session.View().ChooseType(CUID::FromString(kWeb));
        const int64_t rows = RecordRows();
        const std::size_t inMemory = session.Database().GetRecords().GetCount();
        QVERIFY(RunWithEditor(session, Command::NewItem, [&](CDetailViewDlg& editor) {
            QTest::keyClicks(editor.NoteBox(), note);
            editor.accept();
            QCOMPARE(editor.isVisible(), staysOpen);
            if (staysOpen) {
                QCOMPARE(editor.NoteBox()->toPlainText(), note);
                // Cancelled explicitly once the kept note is checked, so what follows doesn't
                // depend on RunWithEditor's fallback reject.
                editor.reject();
            }
        }));
        QCOMPARE(messages->Texts().size(), staysOpen ? 1 : 0);
        if (staysOpen)
            QCOMPARE(messages->Texts().first(), LoadString(StringId::NewRecordWithoutValues));
        QCOMPARE(RecordRows(), rows);
        QCOMPARE(session.Database().GetRecords().GetCount(), inMemory);
        QCOMPARE(Logged("Add record"), 0);
    }

    // OK on an opened record without edits must leave the stored row identical column by column,
    // keep the old date, log nothing and keep CRLF in the note, even though the editor showed it
    // with plain newlines.
    void editWithoutChangeWritesNothing()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Bank of Nowhere");
        const std::vector<std::string> before = StoredRow(m_recordIds.at("Bank of Nowhere"));
        QVERIFY(RunWithEditor(session, Command::EditItem, [](CDetailViewDlg& editor) {
            QCOMPARE(editor.GetMode(), Mode::Edit);
            QVERIFY(Part<QPushButton>(editor, "deleteButton")->isEnabled());
            // On this record's Bank type the auto-fill button is off even when auto-fill is built.
            QVERIFY(!Part<QPushButton>(editor, "autofillButton")->isEnabled());
            QCOMPARE(editor.NoteBox()->toPlainText(), QString("first line\nsecond line"));
            QCOMPARE(editor.AttachmentNameBox()->text(), QString("statement.pdf"));
            QCOMPARE(editor.ValueBox(9)->text(), QString::fromStdString(kOldDate));
            editor.accept();
        }));
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(StoredRow(m_recordIds.at("Bank of Nowhere")), before);
        QCOMPARE(session.LiveRecord("Bank of Nowhere")->GetFieldText(9), kOldDate);
        QCOMPARE(session.LiveRecord("Bank of Nowhere")->GetNote(), std::string("first line\r\nsecond line"));
        QCOMPARE(Logged("Edit record"), 0);
    }

    void editWithChangeStampsTheDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_US";
        QTest::newRow("German") << "de_DE"; // the stamp keeps English month names
    }

    void editWithChangeStampsTheDate()
    {
        QFETCH(QString, locale);
        // The current default locale is saved and put back by the scope guard, even if a check
        // fails and returns early.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        session.View().SetPresentation(CTessarinDesktopView::List);
        Select(session, "Zeta Web");
        QVERIFY(RunWithEditor(session, Command::EditItem, [](CDetailViewDlg& editor) {
            // Selecting everything first makes keyClicks replace "zed" instead of appending to it.
            editor.ValueBox(1)->selectAll();
            QTest::keyClicks(editor.ValueBox(1), "zed2");
            editor.accept();
        }));
        QVERIFY(messages->Texts().isEmpty());
        CRecord* record = session.LiveRecord("Zeta Web");
        QCOMPARE(record->GetFieldText(1), std::string("zed2"));
        QCOMPARE(record->GetFieldText(9), ExpectedStamp());
        QCOMPARE(Logged("Edit record"), 1);
        // The server holds the change and the stamp, in its own date form.
        CDatabaseObj reloaded;
        QCOMPARE(reloaded.LoadDatabase(), 0);
        const CRecord* stored
            = reloaded.GetRecords().FindRecordByUID(CUID::FromString(m_recordIds.at("Zeta Web")));
        QVERIFY(stored);
        QCOMPARE(stored->GetFieldText(1), std::string("zed2"));
        QCOMPARE(stored->GetFieldText(9), ExpectedStamp());
        // The row shows it.
        CRecordTableModel& model = *session.View().ListModel();
        const int row = model.RowOf(record);
        QVERIFY(row >= 0);
        bool shown = false;
        for (int column = 0; column < model.columnCount(); ++column)
            shown = shown || model.index(row, column).data().toString() == QString("zed2");
        QVERIFY(shown);
    }

    // Return opens the editor in all three presentations; double click is checked only in the
    // list.
    void returnAndDoubleClickEdit_data()
    {
        QTest::addColumn<int>("presentation");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("list, Return") << int(CTessarinDesktopView::List) << false;
        QTest::newRow("list, double click") << int(CTessarinDesktopView::List) << true;
        QTest::newRow("panel, Return") << int(CTessarinDesktopView::Panel) << false;
        QTest::newRow("tree, Return") << int(CTessarinDesktopView::Tree) << false;
    }

    void returnAndDoubleClickEdit()
    {
        QFETCH(int, presentation);
        QFETCH(bool, doubleClick);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CTessarinDesktopView& view = session.View();
        view.SetPresentation(CTessarinDesktopView::Presentation(presentation));
        Select(session, "Zeta Web");
        // Picks the item view the key or double click goes to: the list view, the tree view or the
        // panel's record list.
        QAbstractItemView* records = presentation == CTessarinDesktopView::List
            ? static_cast<QAbstractItemView*>(view.ListView())
            : presentation == CTessarinDesktopView::Tree
            ? static_cast<QAbstractItemView*>(view.TreeView())
            : static_cast<QAbstractItemView*>(view.PanelRecordList());
        CRecord* edited = nullptr;
        QVERIFY(RunWithEditor(
            [&] {
                // The double click is emitted as the view's signal on the current index, not as
                // mouse events.
                if (doubleClick)
                    emit records->doubleClicked(records->currentIndex());
                else
                    QTest::keyClick(records, Qt::Key_Return);
            },
            [&edited](CDetailViewDlg& editor) { edited = editor.GetRecord(); }));
        QCOMPARE(edited, session.LiveRecord("Zeta Web"));
    }

    // Duplicate opens a copy named "<name> Copy", with the whole name selected and Delete
    // disabled. OK adds it under a new identifier and local identifier and selects it. Fields 1 to
    // 8, the note, icon 7 and the attachment all come along, and one "Add record" is logged.
    void duplicateCopiesEverything()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Bank of Nowhere");
        QVERIFY(RunWithEditor(session, Command::DuplicateItem, [](CDetailViewDlg& editor) {
            QCOMPARE(editor.GetMode(), Mode::Duplicate);
            QCOMPARE(editor.ValueBox(0)->text(), QString("Bank of Nowhere Copy"));
            QCOMPARE(editor.ValueBox(0)->selectedText(), QString("Bank of Nowhere Copy"));
            QVERIFY(!Part<QPushButton>(editor, "deleteButton")->isEnabled());
            editor.accept();
        }));
        QVERIFY(messages->Texts().isEmpty());
        const CRecord* source = session.LiveRecord("Bank of Nowhere");
        CRecord* copy = session.LiveRecord("Bank of Nowhere Copy");
        QVERIFY(copy);
        QVERIFY(copy->GetUID() != source->GetUID());
        QVERIFY(copy->GetLocalUID() != source->GetLocalUID());
        QCOMPARE(session.View().GetSelectedRecord(), copy);
        for (int i = 1; i < 9; ++i)
            QCOMPARE(copy->GetFieldText(i), source->GetFieldText(i));
        QCOMPARE(copy->GetNote(), source->GetNote());
        QCOMPARE(copy->GetIcon(), uint16_t(7));
        QCOMPARE(copy->GetAttachmentName(), std::string("statement.pdf"));
        QCOMPARE(Logged("Add record"), 1);
        // On the server too, the attachment row with its contents.
        QCOMPARE(m_safe->QueryRows("SELECT DATA FROM ATTACHMENTTABLE WHERE RECORDID = ?",
                                   { copy->GetUID().ToString() }),
                 std::vector<std::vector<std::string>>({ { kAttachmentBytes } }));
        CDatabaseObj reloaded;
        QCOMPARE(reloaded.LoadDatabase(), 0);
        const CRecord* stored = reloaded.GetRecords().FindRecordByUID(copy->GetUID());
        QVERIFY(stored);
        QCOMPARE(stored->GetIcon(), uint16_t(7));
        QCOMPARE(stored->GetNote(), source->GetNote());
        QCOMPARE(stored->GetAttachmentName(), std::string("statement.pdf"));
    }

    // 1048576 bytes is 1024 × 1024 and is accepted, one byte more is refused, and an empty file is
    // accepted.
    void attachmentButton_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exactly 1 MiB") << qint64(1048576) << true;
        QTest::newRow("one byte more") << qint64(1048577) << false;
        QTest::newRow("empty file") << qint64(0) << true;
    }

    // A file chosen in the editor is stored when the new record is; one above
    // the limit is refused at once and nothing changes.
    void attachmentButton()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        QTemporaryDir folder;
        const QString path = folder.filePath("report.bin");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        }
        // The editor's file dialog is replaced by a function that always returns the prepared
        // path.
        CDetailViewDlg::FileChooser() = [path](QWidget*) { return path; };
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        session.View().ChooseGroup(GroupUid("Alpha"));
        QVERIFY(RunWithEditor(session, Command::NewItem, [&](CDetailViewDlg& editor) {
            QTest::keyClicks(editor.ValueBox(0), "With File");
            Part<QToolButton>(editor, "attachmentButton")->click();
            // A refused file leaves the name box empty and its message appears at the click,
            // before OK.
            QCOMPARE(editor.AttachmentNameBox()->text(), accepted ? QString("report.bin") : QString());
            QCOMPARE(messages->Texts(),
                     accepted ? QStringList() : QStringList({ "The attachment size exceeds 1MB limit." }));
            editor.accept();
        }));
        CRecord* record = session.LiveRecord("With File");
        QVERIFY(record);
        QCOMPARE(record->HasAttachment(), accepted);
        QCOMPARE(Count("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID = '" + record->GetUID().ToString()
                       + "'"),
                 accepted ? 1 : 0);
        // HASATTACHMENT is read through Count because it is a single 0 or 1 value.
        QCOMPARE(Count("SELECT HASATTACHMENT FROM RECORDTABLE WHERE RECORDID = '"
                       + record->GetUID().ToString() + "'"),
                 accepted ? 1 : 0);
    }

    void attachmentRemovedOnSave()
    {
        // Removing an attachment asks twice here: No keeps it, Yes clears the name box. The server
        // row stays until OK, when the attachment row goes, HASATTACHMENT becomes 0 and the date
        // is stamped.
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Bank of Nowhere");
        const std::string id = m_recordIds.at("Bank of Nowhere");
        QVERIFY(RunWithEditor(session, Command::EditItem, [&](CDetailViewDlg& editor) {
            // Queued inside the act, once the editor is open, so it answers the first attachment
            // question.
            messages->QueueAnswer(MessageAnswer::No);
            Part<QToolButton>(editor, "attachmentButton")->click();
            QCOMPARE(editor.AttachmentNameBox()->text(), QString("statement.pdf"));
            Part<QToolButton>(editor, "attachmentButton")->click(); // answered Yes
            QCOMPARE(editor.AttachmentNameBox()->text(), QString());
            QCOMPARE(messages->Texts(), QStringList(2, "Are you sure you want to delete attachment?"));
            // Nothing is removed before OK.
            QCOMPARE(Count("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID = '" + id + "'"), 1);
            editor.accept();
        }));
        QVERIFY(!session.LiveRecord("Bank of Nowhere")->HasAttachment());
        QCOMPARE(Count("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID = '" + id + "'"), 0);
        QCOMPARE(Count("SELECT HASATTACHMENT FROM RECORDTABLE WHERE RECORDID = '" + id + "'"), 0);
        QCOMPARE(session.LiveRecord("Bank of Nowhere")->GetFieldText(9), ExpectedStamp());
    }

    void deleteFromTheEditor_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // The editor asks once; Yes closes it and the view deletes the record.
    void deleteFromTheEditor()
    {
        // Delete in the editor asks one question with No as the default. Yes closes the editor and
        // removes the row and the live record. No leaves the editor open, and RunWithEditor then
        // cancels it.
        QFETCH(bool, yes);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Zeta Web");
        const std::string id = m_recordIds.at("Zeta Web");
        QVERIFY(RunWithEditor(session, Command::EditItem, [&](CDetailViewDlg& editor) {
            messages->QueueAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
            Part<QPushButton>(editor, "deleteButton")->click();
            QCOMPARE(editor.isVisible(), !yes);
        }));
        QCOMPARE(messages->Texts(),
                 QStringList({ "Are you really sure you want to delete the selected item(s)?" }));
        QVERIFY(messages->Requests().front().noIsDefault);
        QCOMPARE(Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID = '" + id + "'"), yes ? 0 : 1);
        QCOMPARE(session.LiveRecord("Zeta Web") == nullptr, yes);
    }

    // "Duplicate..." in the editor saves the record shown, then goes on with a copy.
    void duplicateFromTheEditor()
    {
        // Duplicate in the editor first saves the typed "zed3" to Zeta Web, logged as one edit. It
        // then switches to Duplicate mode with those values, and OK adds the copy as one add.
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Zeta Web");
        QVERIFY(RunWithEditor(session, Command::EditItem, [](CDetailViewDlg& editor) {
            editor.ValueBox(1)->setText("zed3");
            Part<QPushButton>(editor, "duplicateButton")->click();
            QCOMPARE(editor.GetMode(), Mode::Duplicate);
            QCOMPARE(editor.ValueBox(0)->text(), QString("Zeta Web Copy"));
            QCOMPARE(editor.ValueBox(1)->text(), QString("zed3"));
            QVERIFY(!Part<QPushButton>(editor, "deleteButton")->isEnabled());
            editor.accept();
        }));
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(session.LiveRecord("Zeta Web")->GetFieldText(1), std::string("zed3"));
        QVERIFY(session.LiveRecord("Zeta Web Copy"));
        QCOMPARE(session.LiveRecord("Zeta Web Copy")->GetFieldText(1), std::string("zed3"));
        QCOMPARE(Logged("Add record"), 1);
        QCOMPARE(Logged("Edit record"), 1);
    }

    // Rows follow the rights in the file's opening comment. Adding in Epsilon, which has edit
    // only, is refused; so is editing in Delta, which has add only, and duplicating in Epsilon,
    // which needs the right to add. The add row names no record, so nothing is selected.
    void refusedWithoutTheRight_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("message");
        QTest::newRow("add") << int(Command::NewItem) << "Epsilon"
                             << ""
                             << "You don't have privilege to add record.";
        QTest::newRow("edit") << int(Command::EditItem) << "Delta"
                              << "Delta Web"
                              << "You don't have privilege to edit record.";
        QTest::newRow("duplicate") << int(Command::DuplicateItem) << "Epsilon"
                                   << "Epsilon Web"
                                   << "You don't have privilege to duplicate record.";
    }

    void refusedWithoutTheRight()
    {
        QFETCH(int, command);
        QFETCH(QString, group);
        QFETCH(QString, record);
        QFETCH(QString, message);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        session.View().ChooseGroup(GroupUid(group.toStdString()));
        if (!record.isEmpty())
            Select(session, record.toStdString());
        const int64_t rows = RecordRows();
        // Each command is refused before any editor opens: exactly one message appears and no row
        // is added.
        QVERIFY(!RunWithEditor(session, Command(command), [](CDetailViewDlg&) {}));
        QCOMPARE(messages->Texts(), QStringList({ message }));
        QCOMPARE(RecordRows(), rows);
    }

    void okRefusedInAGroupWithoutTheRight()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        session.View().ChooseGroup(GroupUid("Alpha"));
        const int64_t rows = RecordRows();
        // The group box is switched to Epsilon, where the account can't add. OK shows the add/edit
        // message and keeps the editor with "Misplaced". With the type box cleared to index -1, OK
        // is refused again with the group-and-type message. No row is written.
        QVERIFY(RunWithEditor(session, Command::NewItem, [&messages](CDetailViewDlg& editor) {
            QTest::keyClicks(editor.ValueBox(0), "Misplaced");
            Part<QComboBox>(editor, "groupBox")->setCurrentText("Epsilon");
            editor.accept();
            QVERIFY(editor.isVisible()); // stays, with what was typed
            QCOMPARE(messages->LastText(), QString("You don't have privilege to add/edit record."));
            QCOMPARE(editor.ValueBox(0)->text(), QString("Misplaced"));
            // Without a type nothing is saved either.
            Part<QComboBox>(editor, "typeBox")->setCurrentIndex(-1);
            editor.accept();
            QVERIFY(editor.isVisible());
            QCOMPARE(messages->LastText(), QString("You need to select group and type first."));
        }));
        QCOMPARE(RecordRows(), rows);
    }

    void deletedByAnotherClient_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("edit") << int(Command::EditItem);
        QTest::newRow("duplicate") << int(Command::DuplicateItem);
    }

    // The row is deleted on the server after the record was selected. The command finds it gone,
    // shows the reload message and never opens the editor.
    void deletedByAnotherClient()
    {
        QFETCH(int, command);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Zeta Web");
        m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds.at("Zeta Web") + "'");
        QVERIFY(!RunWithEditor(session, Command(command), [](CDetailViewDlg&) {}));
        QCOMPARE(messages->Texts(), QStringList({ "Operation failed. Please reload the database first." }));
    }

    // The row disappears while the editor is open. OK fails with the reload message, the typed
    // "zed-typed" stays in the box, and the live record keeps "zed".
    void deletedWhileTheEditorIsOpen()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Zeta Web");
        const std::string id = m_recordIds.at("Zeta Web");
        QVERIFY(RunWithEditor(session, Command::EditItem, [&](CDetailViewDlg& editor) {
            // The text is added after "zed", where the cursor starts, giving "zed-typed".
            QTest::keyClicks(editor.ValueBox(1), "-typed");
            m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + id + "'");
            editor.accept();
            QVERIFY(editor.isVisible());
            QCOMPARE(messages->Texts(),
                     QStringList({ "Operation failed. Please reload the database first." }));
            QCOMPARE(editor.ValueBox(1)->text(), QString("zed-typed"));
        }));
        // Memory keeps what the server had.
        QCOMPARE(session.LiveRecord("Zeta Web")->GetFieldText(1), std::string("zed"));
    }

    // The group is deleted on the server while a new record is being typed. The server refuses the
    // row, the editor stays with "Orphan", and the in-memory record count is unchanged.
    void failedWriteOfANewRecordKeepsWhatWasTyped()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        session.View().ChooseGroup(GroupUid("Alpha"));
        const std::size_t inMemory = session.Database().GetRecords().GetCount();
        QVERIFY(RunWithEditor(session, Command::NewItem, [&](CDetailViewDlg& editor) {
            QTest::keyClicks(editor.ValueBox(0), "Orphan");
            // Another client deletes the group meanwhile: the server refuses the row.
            m_safe->Exec("DELETE FROM GROUPTABLE WHERE UID = '" + m_groupIds.at("Alpha") + "'");
            editor.accept();
            QVERIFY(editor.isVisible());
            QCOMPARE(messages->LastText(), QString("Operation failed. Please reload the database first."));
            QCOMPARE(editor.ValueBox(0)->text(), QString("Orphan"));
        }));
        QCOMPARE(session.Database().GetRecords().GetCount(), inMemory);
        QVERIFY(!session.LiveRecord("Orphan"));
    }

    // Each row pairs a field label with whether the editor offers a date picker for it.
    void datePickers_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("picker");
        QTest::newRow("Birthday") << "Birthday" << true;
        QTest::newRow("birthday") << "birthday" << true;
        QTest::newRow("Expiry DATE") << "Expiry DATE" << true;
        QTest::newRow("Start date") << "Start date" << true;
        QTest::newRow("Expires") << "Expires" << false;
        QTest::newRow("Valid until") << "Valid until" << false;
        QTest::newRow("DAta") << "DAta" << false; // case-sensitive keywords
    }

    void datePickers()
    {
        QFETCH(QString, label);
        QFETCH(bool, picker);
        // The static label check runs first; the same label is then shown in a live editor.
        QCOMPARE(CDetailViewDlg::IsDateLabel(label), picker);

        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CRecord* record = session.LiveRecord("Zeta Web");
        // Only index 2 gets a custom label; the other entries are left empty.
        std::vector<std::string> labels(kFieldCount);
        labels[2] = label.toStdString();
        record->SetCustomLabels(labels); // in memory only: the editor is cancelled
        // Built directly with no parent and opened with OpenEdit, bypassing the view's commands
        // and their server checks.
        CDetailViewDlg editor(session.View(), session.Database(), nullptr);
        editor.OpenEdit(record);
        editor.show();
        QCOMPARE(editor.FieldLabel(2)->text(), label + ":");
        // isHidden is true only for a widget hidden explicitly, so field 8's picker must be hidden
        // outright, not merely not yet shown.
        QCOMPARE(editor.DatePicker(2)->isVisible(), picker);
        QVERIFY(!editor.DatePicker(1)->isVisible());
        QVERIFY(editor.DatePicker(8)->isHidden());
        if (picker) {
            const QDate date(2031, 12, 24);
            editor.DatePicker(2)->setDate(date);
            // A picked date is written into the value box in the default locale's short format,
            // which PickerDateText produces as well.
            QCOMPARE(editor.ValueBox(2)->text(), QLocale().toString(date, QLocale::ShortFormat));
            QCOMPARE(editor.ValueBox(2)->text(), CDetailViewDlg::PickerDateText(date));
        }
        editor.reject();
    }

    // A stored value longer than this client writes is shown whole, never emptied.
    void longStoredValueIsKept()
    {
        // A 250-byte stored value is above the 240-byte limit for typing, yet the box shows it
        // whole. Typing at the end is refused and the length stays 250, while Backspace still
        // shortens it to 249.
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CRecord* record = session.LiveRecord("Zeta Web");
        const std::string longValue(250, 'p'); // in memory only: the editor is cancelled
        record->SetFieldText(2, longValue);
        CDetailViewDlg editor(session.View(), session.Database(), nullptr);
        editor.OpenEdit(record);
        QCOMPARE(editor.ValueBox(2)->text(), QString::fromStdString(longValue));
        QTest::keyClick(editor.ValueBox(2), Qt::Key_End);
        QTest::keyClicks(editor.ValueBox(2), "q");
        QCOMPARE(editor.ValueBox(2)->text().size(), 250);
        QTest::keyClick(editor.ValueBox(2), Qt::Key_Backspace);
        QCOMPARE(editor.ValueBox(2)->text().size(), 249);
        editor.reject();
    }

    // Picking Bank in the type box relabels every field with Bank's labels. A colon is added
    // unless the label is empty or already ends in one, and the auto-fill button turns off. The
    // last entry of the box is "Edit Types...", not a type.
    void choosingATypeTakesItsLabels()
    {
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CDetailViewDlg editor(session.View(), session.Database(), nullptr);
        editor.OpenEdit(session.LiveRecord("Zeta Web"));
        QCOMPARE(Part<QPushButton>(editor, "autofillButton")->isEnabled(), IsAutoFillBuilt());
        QComboBox* types = Part<QComboBox>(editor, "typeBox");
        QCOMPARE(types->itemText(types->count() - 1), QStringLiteral("Edit Types..."));
        QVERIFY(IsEditingDialog(&editor)); // a reload waits for it
        const CTypeItem* bank = session.Database().GetTypes().FindType(CUID::FromString(kBank));
        const int row = types->findText(FromCp1252(bank->GetName()));
        QVERIFY(row >= 0);
        types->setCurrentIndex(row);
        // setCurrentIndex alone does not emit activated, so the signal a user's pick sends is
        // emitted by hand.
        emit types->activated(row);
        for (int i = 0; i < kFieldCount; ++i) {
            QString label = FromCp1252(bank->GetFieldText(i));
            if (!label.isEmpty() && !label.endsWith(':'))
                label += ':';
            QCOMPARE(editor.FieldLabel(i)->text(), label);
        }
        QVERIFY(!Part<QPushButton>(editor, "autofillButton")->isEnabled());
        editor.reject();
    }

    // Labels, masks and the icon chosen in the editor's small dialogs are stored
    // with the record, which then has a field layout of its own.
    void customFieldsAndIconAreSaved()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        Select(session, "Zeta Web");
        QVERIFY(RunWithEditor(session, Command::EditItem, [](CDetailViewDlg& editor) {
            // WhenModal is set up before the click, because the click blocks in the small dialog's
            // modal loop until that action accepts it. labelEdit2 and maskCheck2 act on field
            // index 1, as the FieldLabel(1) and IsMasked(1) checks show.
            WhenModal<CCustomRecordDlg>([](CCustomRecordDlg* dialog) {
                Part<QLineEdit>(*dialog, "labelEdit2")->setText("Login Date");
                Part<QCheckBox>(*dialog, "maskCheck2")->setChecked(true);
                dialog->accept();
            });
            Part<QPushButton>(editor, "customButton")->click();
            QCOMPARE(editor.FieldLabel(1)->text(), QString("Login Date:"));
            QVERIFY(editor.DatePicker(1)->isVisibleTo(&editor)); // the new label holds "Date"
            WhenModal<CChooseIconDlg>([](CChooseIconDlg* dialog) {
                QVERIFY(dialog->SelectIcon(12));
                dialog->accept();
            });
            Part<QPushButton>(editor, "iconButton")->click();
            editor.accept();
        }));
        // After a reload from the server the record has custom fields, "Login Date" with a mask on
        // field 1, icon 12 and today's stamp.
        QVERIFY(messages->Texts().isEmpty());
        CDatabaseObj reloaded;
        QCOMPARE(reloaded.LoadDatabase(), 0);
        const CRecord* stored
            = reloaded.GetRecords().FindRecordByUID(CUID::FromString(m_recordIds.at("Zeta Web")));
        QVERIFY(stored);
        QVERIFY(stored->HasCustomFields());
        const CTypeItem* web = reloaded.GetTypes().FindType(CUID::FromString(kWeb));
        QCOMPARE(stored->GetFieldLabel(1, web, false), std::string("Login Date"));
        QVERIFY(stored->IsMasked(1));
        QCOMPARE(stored->GetIcon(), uint16_t(12));
        QCOMPARE(stored->GetFieldText(9), ExpectedStamp());
    }

    void passwordButtonFillsTheLastBox()
    {
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        // The password button fills the value box that last had focus. Here that is box 2, which
        // gets the generated text, fully selected.
        CDetailViewDlg editor(session.View(), session.Database(), nullptr);
        editor.OpenNew(CUID::FromString(kWeb), GroupUid("Alpha"));
        editor.show();
        editor.ValueBox(2)->setFocus();
        QFocusEvent focus(QEvent::FocusIn); // what the window system sends when it gets the focus
        QApplication::sendEvent(editor.ValueBox(2), &focus);
        QString generated;
        WhenModal<CGeneratePasswordDlg>([&generated](CGeneratePasswordDlg* generator) {
            // Generate runs before accept, and the password is read after accept; the same text
            // must then be in box 2.
            generator->Generate();
            generator->accept();
            generated = generator->GetPassword();
        });
        Part<QPushButton>(editor, "passwordButton")->click();
        QVERIFY(!generated.isEmpty());
        QCOMPARE(editor.ValueBox(2)->text(), generated);
        QCOMPARE(editor.ValueBox(2)->selectedText(), generated);
        editor.reject();
    }

    // 239 'a' plus "x" makes 240 bytes and is taken; 240 plus "x" is refused. "é" is refused at
    // 240 like any byte, while "€" at 239 is taken as one byte. "Ω" is refused even in an empty
    // box.
    void entryLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("startLength");
        QTest::addColumn<bool>("taken");
        // The safe has a master password: values take at most 240 bytes.
        QTest::newRow("last byte fits") << "x" << 239 << true;
        QTest::newRow("one byte over") << "x" << 240 << false;
        QTest::newRow("one byte over, two in UTF-8") << QString::fromUtf8("é") << 240 << false;
        QTest::newRow("euro sign, one byte") << QString::fromUtf8("€") << 239 << true;
        QTest::newRow("outside Windows-1252") << QString::fromUtf8("Ω") << 0 << false;
    }

    void entryLimits()
    {
        QFETCH(QString, typed);
        QFETCH(int, startLength);
        QFETCH(bool, taken);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CDetailViewDlg editor(session.View(), session.Database(), nullptr);
        editor.OpenNew(CUID::FromString(kWeb), GroupUid("Alpha"));
        // Every value box except the last is checked for the 240-byte limit.
        for (int i = 0; i < kFieldCount - 1; ++i) {
            QLineEdit* box = editor.ValueBox(i);
            QCOMPARE(CEntryLimit::Of(box)->MaxBytes(), std::size_t(240));
            // Refusals are only signalled, not shown, so no message boxes interrupt the loop.
            CEntryLimit::Of(box)->SetShowsRefusals(false);
            box->setText(QString(startLength, QLatin1Char('a')));
            // The spy starts after setText, so it counts only refusals of the typed text.
            QSignalSpy refusals(CEntryLimit::Of(box), &CEntryLimit::Refused);
            TypeText(box, typed);
            const QString expected = QString(startLength, QLatin1Char('a')) + (taken ? typed : QString());
            QCOMPARE(box->text(), expected);
            QCOMPARE(refusals.isEmpty(), taken);
            if (startLength == 0 && !taken)
                QVERIFY(refusals.at(0).at(0).toString().contains("cannot be stored in the safe"));
        }
        // The note box has its own limit of 4095 bytes.
        QCOMPARE(CEntryLimit::Of(editor.NoteBox())->MaxBytes(), std::size_t(4095));
        editor.reject();
    }

    // Not a check: with TESSARIN_SCREENSHOT_DIR set, the editor is saved in its
    // three modes for people to look at (under xvfb-run with QT_QPA_PLATFORM=xcb
    // to see the desktop's fonts).
    void screenshots()
    {
        // Skipped unless TESSARIN_SCREENSHOT_DIR is set; the images are written to that folder.
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the editor");
        ApplyApplicationStyle(*qApp);
        ScopedMessages messages;
        Session session(kUser, kPassword);
        QVERIFY(session.Started());
        CRecord* bank = session.LiveRecord("Bank of Nowhere");
        // A 30-line note and an "Opening Date" label on field 3 exercise the note's scrolling and
        // a date picker. Both changes stay in memory because each editor is cancelled.
        std::string note;
        for (int line = 1; line <= 30; ++line)
            note += "Line " + std::to_string(line) + " of a long note about the account and its branch\r\n";
        bank->SetNote(note);
        std::vector<std::string> labels(kFieldCount);
        labels[3] = "Opening Date";
        bank->SetCustomLabels(labels);
        // Shows the editor, waits for it to be exposed plus 150 ms, saves it as editor-<name>.png
        // in the folder, then cancels it.
        const auto save = [&](CDetailViewDlg& editor, const char* name) {
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            QTest::qWait(150);
            QVERIFY(editor.grab().save(folder + QStringLiteral("/editor-%1.png").arg(QLatin1String(name))));
            editor.reject();
        };
        {
            // Each editor lives in its own block, so it is destroyed before the next is built.
            CDetailViewDlg editor(session.View(), session.Database(), nullptr);
            editor.OpenNew(CUID::FromString(kWeb), GroupUid("Alpha"));
            save(editor, "new");
        }
        {
            CDetailViewDlg editor(session.View(), session.Database(), nullptr);
            editor.OpenEdit(bank);
            save(editor, "edit");
        }
        {
            CDetailViewDlg editor(session.View(), session.Database(), nullptr);
            editor.OpenDuplicate(*session.LiveRecord("Zeta Web"));
            save(editor, "duplicate");
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include supplies the
// meta code for this .cpp-declared Q_OBJECT class.
QTEST_MAIN(TestDetailViewDlg)
#include "TestDetailViewDlg.moc"
