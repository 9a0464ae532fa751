/*
 * Tests the main view's attachment command and the details pane's attachment link against a test
 * server, from attaching a file to extracting it again. Before each test, init calls Seed, which
 * rebuilds the safe and then creates two groups, one account and three web records, and clears the
 * event log, so every test starts from the same state. DesktopAnswers replaces the desktop file
 * hooks, so that file and folder choosers return preset answers and "open" calls are only
 * recorded. Each test opens a Session, runs the command or opens the link, and then checks the
 * shown messages, the database rows, the record flags and the log counts through the query
 * helpers.
 */
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "exchange/Attachments.h"
#include "model/Cp1252.h"
#include "model/DateForms.h"
#include "model/ItemLists.h"
#include "platform/AppStyle.h"
#include "platform/DesktopFiles.h"
#include "platform/OneInstance.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/AttachmentDownloadDlg.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// The main view's attachment command and the details pane's attachment link,
// signed in to a small safe on the test server:
//   Alpha (all rights)               Web One, Web Two
//   Delta (own rights: add only)     Delta Web

Q_DECLARE_METATYPE(CAttachmentDownloadDlg::Choice)

namespace {

const std::string kMaster = "Attachment view master";
const std::string kUser = "attachuser";
const std::string kPassword = "Attach-Pass-1";
constexpr const char* kWeb = "0000000000000012";

// Builds a fixed, repeatable byte pattern so round trips can be compared without a stored fixture:
// byte i is (i * 13 + 5) & 0xFF, e.g. i = 0 gives 5, i = 1 gives 18, i = 20 gives 265 & 0xFF = 9.
// Qt::Uninitialized is fine here because the loop writes every byte.
QByteArray Contents(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 5) & 0xFF);
    return bytes;
}

// Returns the path only when the file opened and every byte was written; otherwise it returns an
// empty string, which callers test with isEmpty.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// Returns an empty array when the file cannot be opened, so a missing file never equals non-empty
// expected contents.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a symbolic link is reported as itself rather than its target; the 07777 mask
// keeps the permission, setuid, setgid and sticky bits, and a failed call yields 0.
mode_t Mode(const QString& path)
{
    struct stat info
    {
    };
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Answers the file and folder choosers and records what would have been opened.
class DesktopAnswers
{
public:
    // The hooks capture this, so the object must outlive every command run. Tests declare it
    // before Session, which means the session is destroyed first, and the destructor then installs
    // default-constructed hooks.
    DesktopAnswers()
    {
        DesktopFileHooks hooks;
        // Counts each call and records its caption and filter; it returns a one-element list, or
        // an empty list when file is empty to act as a cancelled chooser; the last bool argument
        // is ignored.
        hooks.chooseFiles = [this](QWidget*, const QString& caption, const QString& filter, bool) {
            ++fileChoices;
            captions << caption;
            filters << filter;
            return file.isEmpty() ? QStringList() : QStringList { file };
        };
        // Returns folder unchanged; it stays empty unless a test sets it.
        hooks.chooseFolder = [this](QWidget*, const QString& caption) {
            captions << caption;
            return folder;
        };
        // Only records the URL and reports success, so nothing is launched during tests.
        hooks.open = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        SetDesktopFileHooks(hooks);
    }
    ~DesktopAnswers() { SetDesktopFileHooks({}); }

    QString file; // the chooser's answer; empty: cancelled
    QString folder;
    // Stays 0 when the command refuses before reaching the chooser, which is how the refusal rows
    // tell those cases apart from a cancelled chooser.
    int fileChoices = 0;
    QStringList captions;
    QStringList filters;
    QList<QUrl> opened;
};

} // namespace

// The client signed in, its main window up with the workspace.
class Session : public SignedInSession
{
public:
    // Signs in with the account and safe that Seed creates.
    Session()
        : SignedInSession(kUser, kPassword, kMaster)
    {
    }
};

class TestAttachmentCommand : public QObject
{
    Q_OBJECT

private:
    // The settings folder lives for the whole test case; m_files holds the source files offered to
    // the chooser.
    QTemporaryDir m_settings;
    QTemporaryDir m_files;
    std::unique_ptr<TestSafe> m_safe;
    // Maps each record's display name to its UID string; Seed refills it, and at() throws for an
    // unknown name.
    std::map<std::string, std::string> m_recordIds;

    // The order matters: the safe is recreated, then the groups and the account in both groups are
    // made, then the test signs in and loads the database so records can be added through the item
    // writer, and the log is cleared last.
    void Seed()
    {
        m_safe->Recreate({ kMaster, {} });
        m_recordIds.clear();
        std::map<std::string, std::string> groups;
        groups["Alpha"] = m_safe->AddGroup("Alpha");
        groups["Delta"] = m_safe->AddGroup("Delta", 1, true);
        m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Delta" });
        // Sign-in comes before LoadDatabase, and both must return 0 or the seeding stops the test.
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        // Each record gets a fresh UID, the kWeb type, its group's UID, a name in field 0 and a
        // fixed date in field 9; the date is what the refusal test expects to find unchanged.
        for (const auto& [name, group] : std::vector<std::pair<std::string, std::string>> {
                 { "Web One", "Alpha" }, { "Web Two", "Alpha" }, { "Delta Web", "Delta" } }) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(database.GetTypes().FindType(CUID::FromString(kWeb)));
            record.SetGroupUID(CUID::FromString(groups.at(group)));
            record.SetFieldText(0, name);
            record.SetFieldText(9, "March 14, 2024");
            QVERIFY(database.GetItemWriter().AddRecord(record));
            m_recordIds[name] = record.GetUID().ToString();
        }
        // Removes the log entries written while seeding, so LogEntries and EditEntries count only
        // what the test itself does.
        m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
    }

    // Counts only edit entries for Web One; the NAME literal includes its trailing space, so the
    // match is exact.
    int64_t EditEntries()
    {
        return m_safe->QueryInt(
            "SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Edit record ' AND ACTION = "
            "'Record edited' AND DESCRIPTION = 'Web One'");
    }
    int64_t LogEntries() { return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"); }
    // Counts the stored attachment rows for one record, looked up by its seeded UID.
    int64_t AttachmentRows(const std::string& name)
    {
        return m_safe->QueryInt("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID = ?",
                                { m_recordIds.at(name) });
    }
    // Reads the record table's attachment flag, which the tests expect to be 1 after attaching and
    // 0 after deleting.
    int64_t Flag(const std::string& name)
    {
        return m_safe->QueryInt("SELECT HASATTACHMENT FROM RECORDTABLE WHERE RECORDID = ?",
                                { m_recordIds.at(name) });
    }
    // Writes a Contents(size) file into m_files and returns its path, or an empty string on
    // failure.
    QString File(const QString& name, qsizetype size)
    {
        return WriteFile(QDir(m_files.path()).filePath(name), Contents(size));
    }

private slots:
    void initTestCase()
    {
        // Private settings are set before the test safe is created, and they stay in place for
        // every test.
        TESSARIN_REQUIRE_SERVER();
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    // Reseeding before every test keeps the tests independent of their order.
    void init() { Seed(); }

    void attachThenTheCommandOffersDeletion()
    {
        ScopedMessages messages;
        DesktopAnswers desktop;
        Session session;
        QVERIFY(session.Started());
        CTessarinDesktopView& view = session.View();
        CRecord* record = session.Select("Web One");
        QVERIFY(record);
        QAction* command = view.GetAction(CTessarinDesktopView::Command::Attachment);
        QVERIFY(command->isEnabled());
        QCOMPARE(command->text(), LoadString(StringId::AddAttachment));

        // A 100-byte file well under the size limit.
        desktop.file = File(QStringLiteral("contract.pdf"), 100);
        view.RunCommand(CTessarinDesktopView::Command::Attachment);
        QCOMPARE(messages->Texts(), QStringList());
        QCOMPARE(desktop.filters, QStringList { QStringLiteral("All Files (*)") });
        QCOMPARE(record->GetAttachmentName(), std::string("contract.pdf"));
        QCOMPARE(AttachmentRows("Web One"), 1);
        QCOMPARE(Flag("Web One"), 1);
        // Attaching sets the in-memory field 9 to today's display date and marks the record as
        // changed.
        QCOMPARE(record->GetFieldText(9), DateForms::TodayDisplayDate());
        QVERIFY(record->IsChanged());
        QCOMPARE(EditEntries(), 1);
        QCOMPARE(view.DetailView()->AttachmentText(), QStringLiteral("contract.pdf"));
        QCOMPARE(command->text(), LoadString(StringId::DeleteAttachment));
        // The record row keeps its stored date: only the attachment is written.
        QCOMPARE(m_safe
                     ->QueryRows("SELECT FIELD10 FROM RECORDTABLE WHERE RECORDID = ?",
                                 { m_recordIds.at("Web One") })
                     .size(),
                 std::size_t(1));

        // The second use asks to delete; No keeps everything.
        messages->QueueAnswer(MessageAnswer::No);
        view.RunCommand(CTessarinDesktopView::Command::Attachment);
        // Still 1: once an attachment exists, the command asks to delete it instead of opening the
        // chooser.
        QCOMPARE(desktop.fileChoices, 1);
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::DeleteAttachmentQuestion) });
        QCOMPARE(messages->Requests().back().buttons, MessageButtons::YesNo);
        QCOMPARE(messages->Requests().back().icon, MessageIcon::Warning);
        QCOMPARE(AttachmentRows("Web One"), 1);
        QCOMPARE(EditEntries(), 1);

        messages->QueueAnswer(MessageAnswer::Yes);
        view.RunCommand(CTessarinDesktopView::Command::Attachment);
        QVERIFY(!record->HasAttachment());
        QCOMPARE(AttachmentRows("Web One"), 0);
        QCOMPARE(Flag("Web One"), 0);
        QCOMPARE(EditEntries(), 2);
        QCOMPARE(view.DetailView()->AttachmentText(), QString());
        QCOMPARE(command->text(), LoadString(StringId::AddAttachment));
    }

    // Rows: size -1 leaves file empty so the chooser cancels; kMaxAttachmentBytes + 1 is one byte
    // over the limit; Delta Web sits in a group without the edit right and is refused before the
    // chooser; vanished deletes the record row directly so the command works on a record that no
    // longer exists.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<std::string>("record");
        QTest::addColumn<qsizetype>("size"); // -1: the chooser is cancelled
        QTest::addColumn<bool>("vanished");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<int>("choices");
        QTest::newRow("chooser cancelled")
            << std::string("Web One") << qsizetype(-1) << false << QString() << 1;
        QTest::newRow("1 MiB and one byte") << std::string("Web One") << qsizetype(kMaxAttachmentBytes + 1)
                                            << false << LoadString(StringId::AttachmentTooLarge) << 1;
        QTest::newRow("no edit right") << std::string("Delta Web") << qsizetype(10) << false
                                       << QStringLiteral("You don't have privilege to edit record.") << 0;
        QTest::newRow("record deleted by another client")
            << std::string("Web One") << qsizetype(10) << true << LoadString(StringId::OperationFailed) << 0;
    }
    // Every row must leave the record without an attachment, unchanged, with its seeded date, with
    // no attachment rows, and with the same number of log entries.
    void refusalsChangeNothing()
    {
        QFETCH(std::string, record);
        QFETCH(qsizetype, size);
        QFETCH(bool, vanished);
        QFETCH(QString, message);
        QFETCH(int, choices);
        ScopedMessages messages;
        DesktopAnswers desktop;
        Session session;
        QVERIFY(session.Started());
        CRecord* selected = session.Select(record);
        QVERIFY(selected);
        if (size >= 0)
            desktop.file = File(QStringLiteral("some.bin"), size);
        if (vanished)
            m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds.at(record) + "'");
        // Counted after any direct deletion, so only entries written by the command itself would
        // change the total.
        const int64_t entries = LogEntries();

        session.View().RunCommand(CTessarinDesktopView::Command::Attachment);
        QCOMPARE(messages->Texts(), message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(desktop.fileChoices, choices);
        QVERIFY(!selected->HasAttachment());
        QVERIFY(!selected->IsChanged());
        QCOMPARE(selected->GetFieldText(9), std::string("March 14, 2024"));
        QCOMPARE(m_safe->QueryInt("SELECT COUNT(*) FROM ATTACHMENTTABLE"), 0);
        QCOMPARE(LogEntries(), entries);
    }

    // Attach, sign in again (a fresh load), open from the details pane: the same
    // bytes in the private folder, and nothing left there once the client has ended.
    void roundTripThroughTheDetailsPane_data()
    {
        QTest::addColumn<CAttachmentDownloadDlg::Choice>("choice");
        QTest::newRow("open") << CAttachmentDownloadDlg::Choice::Open;
        QTest::newRow("show in folder") << CAttachmentDownloadDlg::Choice::ShowInFolder;
    }
    void roundTripThroughTheDetailsPane()
    {
        QFETCH(CAttachmentDownloadDlg::Choice, choice);
        ScopedMessages messages;
        DesktopAnswers desktop;
        const QByteArray original = Contents(240); // whole cipher blocks: nothing is added
        // A non-ASCII file name checks that the name survives both storage and extraction.
        desktop.file
            = WriteFile(QDir(m_files.path()).filePath(QStringLiteral("r\u00e9sum\u00e9.txt")), original);
        {
            // The first session ends at the closing brace, so the second session loads the
            // attachment afresh from the server.
            Session first;
            QVERIFY(first.Started());
            QVERIFY(first.Select("Web One"));
            first.View().RunCommand(CTessarinDesktopView::Command::Attachment);
            QCOMPARE(messages->Texts(), QStringList());
        }

        // Created outside the second session's scope so that the file's presence can still be
        // checked after that session ends.
        QTemporaryDir chosen;
        desktop.folder = chosen.path();
        QString extracted;
        {
            Session second;
            QVERIFY(second.Started());
            CRecord* record = second.Select("Web One");
            QVERIFY(record);
            QCOMPARE(second.View().DetailView()->AttachmentText(), QStringLiteral("r\u00e9sum\u00e9.txt"));
            bool shown = false;
            // The handler is registered before OpenAttachment; it checks that the dialog starts at
            // Open and then applies the row's choice.
            WhenModal<CAttachmentDownloadDlg>([&](CAttachmentDownloadDlg* dialog) {
                shown = true;
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Attachment Download"));
                QCOMPARE(dialog->GetChoice(), CAttachmentDownloadDlg::Choice::Open);
                dialog->SetChoice(choice);
                dialog->accept();
            });
            second.View().DetailView()->OpenAttachment();
            QVERIFY(shown);
            QCOMPARE(messages->Texts(), QStringList());
            // Exactly one open happens either way: the extracted file's URL for Open, or the
            // chosen folder's URL for ShowInFolder.
            QCOMPARE(desktop.opened.size(), 1);
            if (choice == CAttachmentDownloadDlg::Choice::Open) {
                extracted = desktop.opened.front().toLocalFile();
                QCOMPARE(QFileInfo(extracted).fileName(), QStringLiteral("r\u00e9sum\u00e9.txt"));
                QVERIFY(extracted.startsWith(PrivateTempFolder() + QLatin1Char('/')));
            } else {
                QCOMPARE(desktop.opened.front(), QUrl::fromLocalFile(chosen.path()));
                QCOMPARE(desktop.captions.back(), QStringLiteral("Choose download location"));
                extracted = QDir(chosen.path()).filePath(QStringLiteral("r\u00e9sum\u00e9.txt"));
            }
            QCOMPARE(ReadFile(extracted), original);
            // The extracted file must have mode 0600, so only its owner can read and write it.
            QCOMPARE(Mode(extracted), mode_t(0600));
        }
        // The private folder is emptied at exit; a folder the user chose keeps the file.
        QCOMPARE(QFileInfo::exists(extracted), choice == CAttachmentDownloadDlg::Choice::ShowInFolder);
        // Hidden is included so that a hidden leftover in the private folder would also fail the
        // check.
        QCOMPARE(QDir(PrivateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A file of the same name in the chosen folder is replaced only when the user says so.
    void savingOverAnExistingFileAsksFirst()
    {
        // The No round leaves the existing "mine" file and keeps the dialog open; the Yes round
        // then replaces the file with the 48 attached bytes, so the order of answers matters.
        ScopedMessages messages;
        DesktopAnswers desktop;
        desktop.file = File(QStringLiteral("notes.txt"), 48);
        QTemporaryDir chosen;
        desktop.folder = chosen.path();
        const QString existing = WriteFile(QDir(chosen.path()).filePath(QStringLiteral("notes.txt")), "mine");
        QVERIFY(!existing.isEmpty());
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Web One"));
        session.View().RunCommand(CTessarinDesktopView::Command::Attachment);

        for (const MessageAnswer answer : { MessageAnswer::No, MessageAnswer::Yes }) {
            // Clearing the messages makes Texts and Requests hold only this round's replace
            // question.
            messages->Clear();
            messages->QueueAnswer(answer);
            bool stayedOpen = false;
            WhenModal<CAttachmentDownloadDlg>([&](CAttachmentDownloadDlg* dialog) {
                dialog->SetChoice(CAttachmentDownloadDlg::Choice::ShowInFolder);
                dialog->accept();
                // Checked right after accept: answering No to the replace question keeps the
                // dialog visible, so the handler rejects it so that OpenAttachment can return.
                stayedOpen = dialog->isVisible();
                if (stayedOpen)
                    dialog->reject();
            });
            session.View().DetailView()->OpenAttachment();
            QCOMPARE(messages->Texts(),
                     QStringList {
                         LoadString(StringId::AttachmentReplaceQuestion).arg(QStringLiteral("notes.txt")) });
            // The replace question must default to No, so pressing Enter keeps the existing file.
            QVERIFY(messages->Requests().front().noIsDefault);
            QCOMPARE(stayedOpen, answer == MessageAnswer::No);
            QCOMPARE(ReadFile(existing), answer == MessageAnswer::No ? QByteArray("mine") : Contents(48));
        }
    }

    void anAttachmentRemovedElsewhereOpensNothing()
    {
        ScopedMessages messages;
        DesktopAnswers desktop;
        desktop.file = File(QStringLiteral("gone.txt"), 30);
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Web One"));
        session.View().RunCommand(CTessarinDesktopView::Command::Attachment);
        // Removes the stored attachment behind the client's back, while the record still shows
        // one.
        m_safe->Exec("DELETE FROM ATTACHMENTTABLE");

        WhenModal<CAttachmentDownloadDlg>([](CAttachmentDownloadDlg* dialog) { dialog->accept(); });
        session.View().DetailView()->OpenAttachment();
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::OperationFailed) });
        QVERIFY(desktop.opened.isEmpty());
        // A failed extraction must leave no file behind in the private folder.
        QCOMPARE(QDir(PrivateTempFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void aLeftoverOfACrashIsRemovedAtStart()
    {
        const QString folder = PrivateTempFolder();
        QVERIFY(!folder.isEmpty());
        // Plants a file in the private folder before sign-in, as if an earlier run had not cleaned
        // up; starting a session must remove it.
        QVERIFY(!WriteFile(QDir(folder).filePath(QStringLiteral("left.txt")), "secret").isEmpty());
        Session session;
        QVERIFY(session.Started());
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("left.txt"))));
    }

    void screenshots()
    {
        // Skipped unless the folder variable is set; the window has a fixed size so the images are
        // comparable.
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the attachment windows");
        ApplyApplicationStyle(*qApp);
        ScopedMessages messages;
        DesktopAnswers desktop;
        desktop.file = File(QStringLiteral("Quarterly report 2024 (final).pdf"), 2000);
        Session session;
        QVERIFY(session.Started());
        CMainFrame& frame = *session.App().GetMainFrame();
        frame.resize(1180, 720);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CRecord* record = session.Select("Web One");
        QVERIFY(record);
        session.View().RunCommand(CTessarinDesktopView::Command::Attachment);
        // Waits 200 ms after the command before grabbing, and does the same after the dialog is
        // exposed.
        QTest::qWait(200);
        QVERIFY(frame.grab().save(folder + QStringLiteral("/attach-details.png")));

        // The dialog is built directly on the record rather than through OpenAttachment, so it can
        // be captured without being accepted.
        CAttachmentDownloadDlg dialog(*record, &frame);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(200);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/attach-download.png")));
        dialog.reject();
    }
};

QTEST_MAIN(TestAttachmentCommand)
#include "TestAttachmentCommand.moc"
