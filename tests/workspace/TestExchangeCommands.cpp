// The import and export commands of the main view, signed in to a small safe
// on the test server, with the file choosers, the dialogs, the message boxes
// and the mail client answered as a person would:
//   Alpha   Web One (with an attachment), Web Two (a note with ",", '"' and a
//           line break), Plain Note
//   Beta    Beta Record
//   Personal-<account> of each account
// xuser has every right; nouser may add, change and delete records only.

#include "SignedInSession.h"
#include "TestServer.h"
#include "app/BasicProgressBar.h"
#include "exchange/Attachments.h"
#include "exchange/CsvReader.h"
#include "exchange/VidFile.h"
#include "exchange/VidFolder.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "platform/DesktopFiles.h"
#include "platform/MailClient.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/ExportImportTipDlg.h"
#include "workspace/ExportRecordsDlg.h"
#include "workspace/GetExportPasswordDlg.h"
#include "workspace/GetFileNameDlg.h"
#include "workspace/GetImportPasswordDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <sys/stat.h>

using Command = CTessarinDesktopView::Command;

namespace {

const std::string kMaster = "Exchange master";
const std::string kUser = "xuser";
const std::string kLimited = "nouser";
const std::string kPassword = "Exchange-Pass-1";
// Type UID that Seed looks up among the database's types; if no type matches, the QVERIFY in Seed
// fails and no records are seeded.
constexpr const char* kWeb = "0000000000000012";
// The comma, the double quotes and the CRLF line break force the CSV and vID writers to quote and
// escape this note, and the round trip compares it back byte for byte.
const std::string kWebTwoNote = "Line one, with \"quotes\"\r\nLine two";
// The byte count is passed explicitly, so QByteArray takes exactly that many bytes from the
// literal. Checks later use startsWith, so stored contents may carry more after these bytes.
const QByteArray kAttachment = QByteArray("attached contents \x01\x02 and more", 28);

// Uses lstat so a symbolic link is reported as itself rather than followed. The mask keeps the
// permission and special bits, and a path that cannot be stat'ed gives 0, which never equals 0600.
mode_t Mode(const QString& path)
{
    struct stat info
    {
    };
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A file that cannot be opened gives an empty array, so callers cannot tell a missing file from an
// empty one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates any existing file. Success needs both the open and a full write of every
// byte, so callers can put the result straight into QVERIFY.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A record as the exchange files carry it: first three fields and note.
struct Values
{
    // Order matters for operator< below: records sort by name first, then user, password and note.
    std::string name, user, password, note;
    // std::tie compares member by member, which gives std::set a strict ordering. Two records
    // whose four values are equal count as one element, so a copy and its original collapse
    // together.
    friend bool operator<(const Values& a, const Values& b)
    {
        return std::tie(a.name, a.user, a.password, a.note) < std::tie(b.name, b.user, b.password, b.note);
    }
    friend bool operator==(const Values&, const Values&) = default;
};

// DetectFormat chooses the reader's format from the text itself. Only Record items are collected,
// and other item kinds are skipped. With a wrong password the callers expect an empty set rather
// than an error.
std::set<Values> ReadVid(const QByteArray& bytes, const std::string& password = {})
{
    const std::string text = bytes.toStdString();
    CVidReader reader(text, DetectFormat(text), password);
    std::set<Values> out;
    CVidItem item;
    // texts.at throws if a record carries fewer than three texts.
    while (reader.Next(item)) {
        if (item.kind == VidItemKind::Record)
            out.insert({ item.texts.at(0), item.texts.at(1), item.texts.at(2), item.note });
    }
    return out;
}

// Column 0 is skipped (it holds the type name, such as Web in the test files here), columns 1 to 3
// are the fields, and column 11 is the note. For example, "Web,Imported One,u,p" has four columns
// and gives an empty note, while a row with twelve or more columns supplies column 11.
std::set<Values> ReadCsv(const QByteArray& bytes)
{
    const std::string text = bytes.toStdString();
    CCsvReader reader(text);
    std::set<Values> out;
    ItemTexts texts;
    while (reader.Next(texts))
        out.insert(
            { texts.at(1), texts.at(2), texts.at(3), texts.size() > 11 ? texts.at(11) : std::string() });
    return out;
}

// Answers the file and folder choosers and the mail client, and records what
// was asked and sent.
class DesktopAnswers
{
public:
    // One entry per call of the mail sender, in call order.
    struct Mail
    {
        QString subject;
        QString path;
        // Read while the sender runs, because the export can delete the handed file afterwards;
        // the vID5 test checks that the zip is gone.
        QByteArray bytes; // the attachment as it was when handed over
    };

    // Installs process-wide hooks that capture this, so the object must stay alive for as long as
    // a command can reach them. A file chooser answers with a one-element list, or with an empty
    // list when openFile is empty.
    DesktopAnswers()
    {
        DesktopFileHooks hooks;
        hooks.chooseFiles = [this](QWidget*, const QString& caption, const QString& filter, bool) {
            captions << caption;
            filters << filter;
            return openFile.isEmpty() ? QStringList() : QStringList { openFile };
        };
        hooks.chooseSaveFile
            = [this](QWidget*, const QString& caption, const QString& filter, const QString&) {
                  captions << caption;
                  filters << filter;
                  return saveFile;
              };
        hooks.chooseFolder = [this](QWidget*, const QString& caption) {
            captions << caption;
            return folder;
        };
        // Replaces whatever hooks were set before, so the most recently constructed DesktopAnswers
        // is the one that answers.
        SetDesktopFileHooks(hooks);
        // The path's contents are read at once, and the sender gives 0 back to its caller.
        SetMailSender([this](const QString& subject, const QString& path) {
            mails.push_back({ subject, path, ReadAll(path) });
            return 0;
        });
    }
    // Resets both hooks to empty so no lambda holding a dangling this can be called after
    // destruction.
    ~DesktopAnswers()
    {
        SetDesktopFileHooks({});
        SetMailSender({});
    }

    QString openFile, saveFile, folder; // empty: cancelled
    // Appended in call order. The folder chooser records a caption but no filter, so filters can
    // be shorter than captions.
    QStringList captions, filters;
    std::vector<Mail> mails;
};

// What to do in each dialog of an export or import, set before the command runs.
struct DialogAnswers
{
    bool tipContinue = true;
    bool tipDontShowAgain = false;
    // Looked up by object name. If no child has that name, or the button is disabled, the export
    // dialog is rejected.
    QString exportChoice = QStringLiteral("selectionChoice"); // the radio button's name
    // nullopt leaves the checkbox untouched; a value is applied only after the scope's radio
    // button has been clicked.
    std::optional<bool> withAttachments; // as the dialog sets it when not given
    QString fileName; // CGetFileNameDlg
    QString exportPassword; // CGetExportPasswordDlg
    QStringList importPasswords; // tried in turn; after the last one, Cancel
};

// Seen in the dialogs while the command ran.
struct DialogsSeen
{
    int tips = 0;
    // Taken from the most recent export dialog, and read before any choice is made, so a dialog
    // that gets rejected still reports it.
    bool allChoiceEnabled = false;
    bool attachmentsEnabled = false;
    int exportDialogs = 0;
    int importPasswordTries = 0;
    // Set when accepting with a password left the dialog visible, that is, when the password was
    // refused.
    bool importDialogStayedOpen = false;
};

// Acts on each dialog of an export or import as it comes up, while it lives.
class DialogDriver
{
public:
    // Copies the answers but keeps only a reference to seen, which must outlive the driver. The 10
    // ms timer also fires inside a modal dialog's own event loop, so the driver must exist before
    // the command starts, and it stops acting once destroyed.
    DialogDriver(DialogAnswers answers, DialogsSeen& seen)
        : m_answers(std::move(answers))
        , m_seen(seen)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Act(); });
        m_timer.start();
    }

private:
    // Polled on each tick. A modal widget that is hidden or already closing is skipped, so one
    // dialog is not answered twice. Any modal widget of another class, such as a message box, is
    // left untouched.
    void Act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* tip = qobject_cast<CExportImportTipDlg*>(modal))
            Answer(*tip);
        else if (auto* records = qobject_cast<CExportRecordsDlg*>(modal))
            Answer(*records);
        else if (auto* name = qobject_cast<CGetFileNameDlg*>(modal)) {
            // The child line edit must exist under this object name, because the pointer is used
            // without a check.
            name->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(m_answers.fileName);
            name->accept();
        } else if (auto* password = qobject_cast<CGetExportPasswordDlg*>(modal)) {
            password->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
                ->setText(m_answers.exportPassword);
            // Both edits get the same text, so the password and its confirmation agree.
            password->findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(m_answers.exportPassword);
            password->accept();
        } else if (auto* ask = qobject_cast<CGetImportPasswordDlg*>(modal))
            Answer(*ask);
    }

    // Counts the tip and sets the checkbox before closing, so the don't-show choice is in place
    // when the dialog handles accept or reject.
    void Answer(CExportImportTipDlg& tip)
    {
        ++m_seen.tips;
        tip.findChild<QCheckBox*>(QStringLiteral("dontShowCheck"))->setChecked(m_answers.tipDontShowAgain);
        m_answers.tipContinue ? tip.accept() : tip.reject();
    }

    void Answer(CExportRecordsDlg& dialog)
    {
        ++m_seen.exportDialogs;
        // In exportRights, the limited account on its personal group asks for allChoice. That
        // button is disabled, so the dialog is rejected, but this line has already recorded false
        // for allOffered.
        m_seen.allChoiceEnabled = dialog.findChild<QRadioButton*>(QStringLiteral("allChoice"))->isEnabled();
        auto* choice = dialog.findChild<QRadioButton*>(m_answers.exportChoice);
        if (!choice || !choice->isEnabled()) {
            dialog.reject();
            return;
        }
        // click rather than setChecked, so the dialog reacts to the scope change just as it would
        // to a user.
        choice->click();
        auto* attachments = dialog.findChild<QCheckBox*>(QStringLiteral("attachmentsCheck"));
        // Read after the click, so it shows the checkbox state for the chosen scope.
        m_seen.attachmentsEnabled = attachments->isEnabled();
        if (m_answers.withAttachments)
            attachments->setChecked(*m_answers.withAttachments);
        dialog.accept();
    }

    // Tries each password in turn within one visit. Accepting hides the dialog when the password
    // is taken; if it stays visible, the password was refused. For example, {"wrong", "right one"}
    // gives tries 1 with stayedOpen true, then tries 2 and a return. An empty list rejects at once
    // with 0 tries.
    void Answer(CGetImportPasswordDlg& dialog)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        for (const QString& password : m_answers.importPasswords) {
            ++m_seen.importPasswordTries;
            edit->setText(password);
            dialog.accept();
            if (!dialog.isVisible())
                return;
            m_seen.importDialogStayedOpen = true;
        }
        // Reached when the list runs out without a password being taken; this is the Cancel after
        // the last try.
        dialog.reject();
    }

    DialogAnswers m_answers;
    DialogsSeen& m_seen;
    QTimer m_timer;
};

} // namespace

// Lets MessageAnswer be a QTest data column and be fetched with QFETCH in
// aFileHandedOverIsImportedAfterYes.
Q_DECLARE_METATYPE(MessageAnswer)

// The client signed in as the account with every right.
class Session : public SignedInSession
{
public:
    Session()
        : SignedInSession(kUser, kPassword, kMaster)
    {
    }
};

class TestExchangeCommands : public QObject
{
    Q_OBJECT

private:
    // Settings for this run live here, so the tip preference that theTipCanBeTurnedOff changes
    // stays in a temporary directory.
    QTemporaryDir m_settings;
    // Every exported or imported file goes here. The directory is shared by all test functions and
    // rows, so tests remove or overwrite their files.
    QTemporaryDir m_files;
    std::unique_ptr<TestSafe> m_safe;
    // Keys are "Alpha", "Beta" and "Personal", the last being xuser's personal group; values are
    // UID strings.
    std::map<std::string, std::string> m_groupIds;
    // Keyed by seeded record name. The Web One UID also serves as its attachment stem and file
    // name.
    std::map<std::string, std::string> m_recordIds;
    // The personal group of nouser, as returned by AddAccount.
    std::string m_limitedId;

    // Runs before every test function and data row. Recreating the safe means each one starts from
    // the same two groups, two accounts and four records.
    void Seed()
    {
        m_safe->Recreate({ kMaster, {} });
        m_groupIds.clear();
        m_recordIds.clear();
        m_groupIds["Alpha"] = m_safe->AddGroup("Alpha");
        m_groupIds["Beta"] = m_safe->AddGroup("Beta");
        // AddAccount's return value is used as the account's personal group id. The rights tuples
        // are passed as the safe expects them.
        m_groupIds["Personal"] = m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Beta" });
        m_limitedId = m_safe->AddAccount(kLimited, kPassword, { 7, 0, 0, 0 }, { "Alpha" });
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        // The seeding needs the type to be present; every seeded record uses it.
        const CTypeItem* web = database.GetTypes().FindType(CUID::FromString(kWeb));
        QVERIFY(web);
        struct Seeded
        {
            std::string name, group, note;
        };
        // Field 1 and field 2 derive from the name; for example, "Web Two" gives "Web Two user"
        // and "Web Two secret".
        for (const Seeded& seeded : std::vector<Seeded> { { "Web One", "Alpha", "" },
                                                          { "Web Two", "Alpha", kWebTwoNote },
                                                          { "Plain Note", "Alpha", "just a note" },
                                                          { "Beta Record", "Beta", "" } }) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(web);
            record.SetGroupUID(CUID::FromString(m_groupIds.at(seeded.group)));
            record.SetFieldText(0, seeded.name);
            record.SetFieldText(1, seeded.name + " user");
            record.SetFieldText(2, seeded.name + " secret");
            record.SetNote(seeded.note);
            QVERIFY(database.GetItemWriter().AddRecord(record));
            // Only Web One gets an attachment. It is stored after AddRecord, once the record
            // exists.
            if (seeded.name == "Web One")
                QVERIFY(StoreAttachmentData(database.GetItemWriter(), record, "contract.pdf",
                                            kAttachment.toStdString()));
            m_recordIds[seeded.name] = record.GetUID().ToString();
        }
        // Clears the event log last, so AddEntries counts from zero in each test and ignores
        // whatever seeding wrote.
        m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
    }

    QString FilePath(const QString& name) const { return QDir(m_files.path()).filePath(name); }

    // Counts rows on the server rather than the client's memory, so it shows what was actually
    // written.
    int64_t RecordsIn(const std::string& group)
    {
        return m_safe->QueryInt("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = ?",
                                { m_groupIds.at(group) });
    }
    // An entry counts only when both its name and its action match, so other log entries are
    // ignored.
    int64_t AddEntries()
    {
        return m_safe->QueryInt(
            "SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Add record' AND ACTION = "
            "'Record added'");
    }

    // The records of a group in memory, as the exchange files carry them.
    static std::set<Values> InMemory(SignedInSession& session, const std::string& groupId)
    {
        std::set<Values> out;
        for (CRecord* record : session.Database().GetRecords().Records()) {
            // Removed records are skipped, so deletions held in memory do not count. Groups are
            // compared in their string form.
            if (!record->IsRemoved() && record->GetGroupUID().ToString() == groupId)
                out.insert({ record->GetFieldText(0), record->GetFieldText(1), record->GetFieldText(2),
                             record->GetNote() });
        }
        return out;
    }
    std::set<Values> Alpha(SignedInSession& session) { return InMemory(session, m_groupIds.at("Alpha")); }
    std::set<Values> Beta(SignedInSession& session) { return InMemory(session, m_groupIds.at("Beta")); }
    // Takes a copy and removes by full value. A new record equal to an existing one vanishes too,
    // so an imported copy of Beta Record never shows in the result.
    static std::set<Values> Without(std::set<Values> values, const std::set<Values>& removed)
    {
        for (const Values& value : removed)
            values.erase(value);
        return values;
    }

    // Imports the file through the menu into the group named, answering the
    // dialogs; gives what the dialogs saw.
    DialogsSeen ImportThroughMenu(SignedInSession& session, Command command, const QString& path,
                                  const std::string& group, const DialogAnswers& answers = {})
    {
        // Both helpers live only for this call and are destroyed when it returns. The folder
        // import answers through the folder chooser, and every other import through the file
        // chooser.
        DesktopAnswers desktop;
        if (command == Command::ImportFolder)
            desktop.folder = path;
        else
            desktop.openFile = path;
        DialogsSeen seen;
        DialogDriver driver(answers, seen);
        // Choosing the group first is what makes it the target of the import.
        session.View().ChooseGroup(CUID::FromString(m_groupIds.at(group)));
        session.View().RunCommand(command);
        return seen;
    }

    // What an export command showed and handed to the desktop.
    struct ExportSeen
    {
        DialogsSeen dialogs;
        QStringList captions;
        QStringList filters;
        std::vector<DesktopAnswers::Mail> mails;
    };

    // Runs an export command, the file chooser answering target (the folder
    // chooser too, for a vID5 folder) and the dialogs as answers say.
    static ExportSeen ExportThroughMenu(SignedInSession& session, Command command, const QString& target,
                                        const DialogAnswers& answers = {})
    {
        // The same target answers both choosers, because an export with attachments asks for a
        // folder instead of a file name.
        DesktopAnswers desktop;
        desktop.saveFile = target;
        desktop.folder = target;
        ExportSeen seen;
        {
            // The inner scope destroys the driver, stopping its timer, before the results are
            // copied out.
            DialogDriver driver(answers, seen.dialogs);
            session.View().RunCommand(command);
        }
        // Copied rather than referenced, because desktop is destroyed when the function returns.
        seen.captions = desktop.captions;
        seen.filters = desktop.filters;
        seen.mails = desktop.mails;
        return seen;
    }

    // A vID 3.0 file of one record, with a password or none.
    QString OneRecordVid(const QString& fileName, const std::string& name, const std::string& password)
    {
        // Always writes vID 3.0. An empty password gives an unprotected file.
        CVidWriter writer(ExchangeFormat::Vid3, password);
        CVidItem record;
        record.texts = { name, "user", "secret" };
        writer.WriteItem(record);
        const QString path = FilePath(fileName);
        // An empty string means the write failed, so a caller's import then finds no file.
        return WriteAll(path, QByteArray::fromStdString(writer.Text())) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Without the test server none of the tests can run, since they all sign in to it.
        TESSARIN_REQUIRE_SERVER();
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    // Reseeds before each test function and each data row.
    void init() { Seed(); }

    void exportThenImportThroughTheMenus_data()
    {
        // Commands are stored as int and converted back with Command(command) in the test.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("mail");
        QTest::newRow("vID, all records") << int(Command::ExportVid) << "allChoice"
                                          << "" << false;
        // The quote and semicolon make sure the password round-trips through writing and reading
        // the protected file.
        QTest::newRow("vID, current view, protected") << int(Command::ExportVid) << "viewChoice"
                                                      << "Se\"cr;et" << false;
        QTest::newRow("vID, selection, mailed") << int(Command::ExportMail) << "selectionChoice"
                                                << "" << true;
        QTest::newRow("CSV, all records, mailed") << int(Command::ExportCsv) << "allChoice"
                                                  << "" << true;
        QTest::newRow("CSV, selection") << int(Command::ExportCsv) << "selectionChoice"
                                        << "" << false;
    }

    void exportThenImportThroughTheMenus()
    {
        QFETCH(int, command);
        QFETCH(QString, choice);
        QFETCH(QString, password);
        QFETCH(bool, mail);
        const bool csv = Command(command) == Command::ExportCsv;
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        // The selection decides the single record in the selectionChoice rows; choosing Web Two
        // also makes Alpha the current group.
        QVERIFY(session.Select("Web Two"));
        const std::set<Values> alpha = Alpha(session);
        const std::set<Values> beta = Beta(session);
        // viewChoice expects the current group, Alpha; allChoice adds Beta; selectionChoice
        // expects Web Two alone. For example, allChoice gives 3 + 1 = 4 records.
        std::set<Values> expected = alpha;
        if (choice == QStringLiteral("allChoice"))
            expected.insert(beta.begin(), beta.end());
        if (choice == QStringLiteral("selectionChoice"))
            expected = { *std::find_if(alpha.begin(), alpha.end(),
                                       [](const Values& v) { return v.name == "Web Two"; }) };

        const QString path = FilePath(csv ? QStringLiteral("out.csv") : QStringLiteral("out.vid"));
        DialogAnswers exportAnswers;
        exportAnswers.exportChoice = choice;
        exportAnswers.withAttachments = false;
        exportAnswers.exportPassword = password;
        // Answers are consumed in order: Ok for the success message, then Yes or No to the mail
        // question.
        messages->QueueAnswer(MessageAnswer::Ok); // done
        messages->QueueAnswer(mail ? MessageAnswer::Yes : MessageAnswer::No);
        const ExportSeen seen = ExportThroughMenu(session, Command(command), path, exportAnswers);
        QCOMPARE(seen.dialogs.exportDialogs, 1);
        // A CSV export shows no tip, while a vID export shows one.
        QCOMPARE(seen.dialogs.tips, csv ? 0 : 1);
        QVERIFY(seen.dialogs.allChoiceEnabled);
        QCOMPARE(
            messages->Texts(),
            QStringList({ LoadString(StringId::ExportSucceeded), LoadString(StringId::MailExportQuestion) }));
        QCOMPARE(seen.captions, QStringList { "Export File" });
        QCOMPARE(
            seen.filters,
            QStringList { csv ? QStringLiteral("CSV Files (*.csv)") : QStringLiteral("vID Files (*.vid)") });
        QCOMPARE(seen.mails.size(), std::size_t(mail ? 1 : 0));
        if (mail) {
            QCOMPARE(seen.mails[0].subject, QStringLiteral("Exported File"));
            QCOMPARE(seen.mails[0].path, path);
            QCOMPARE(seen.mails[0].bytes, ReadAll(path));
        }
        // The exported file must be readable and writable by its owner alone.
        QCOMPARE(Mode(path), mode_t(0600));
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(csv ? ReadCsv(bytes) : ReadVid(bytes, password.toStdString()), expected);
        if (!password.isEmpty()) {
            // Nothing of the records stands in a protected file as it is.
            for (const Values& values : expected) {
                QVERIFY(!bytes.contains(QByteArray::fromStdString(values.password)));
                QVERIFY(!bytes.contains(QByteArray::fromStdString(values.name)));
            }
            // A wrong password reads back as no records rather than as an error.
            QCOMPARE(ReadVid(bytes, "wrong"), std::set<Values>());
        }

        // Back in through the import menu, into Beta.
        messages->Clear();
        DialogAnswers answers;
        // For an unprotected file this password is never asked for, as
        // anUnprotectedVidNeverAsksForAPassword checks.
        answers.importPasswords = { password };
        ImportThroughMenu(session, csv ? Command::ImportCsv : Command::ImportVid, path, "Beta", answers);
        QCOMPARE(messages->Texts(), QStringList());
        // See Without: an imported copy of Beta Record equals the original and is dropped here,
        // which is why the next line adds it back.
        std::set<Values> imported = Without(Beta(session), beta);
        if (choice == QStringLiteral("allChoice"))
            imported.insert(beta.begin(), beta.end()); // Beta Record came back as a copy
        QCOMPARE(imported, expected);
        // Counts rows, where copies do not collapse. For allChoice this is 1 original plus 4
        // imported, giving 5.
        QCOMPARE(RecordsIn("Beta"), int64_t(beta.size() + expected.size()));
        // One log entry per imported record.
        QCOMPARE(AddEntries(), int64_t(expected.size()));
        QCOMPARE(Alpha(session), alpha);
        // The view shows the new records: all types, sorted by the first field.
        QCOMPARE(session.View().GetCurrentType(), ALL_ITEMS_UID);
        QCOMPARE(session.View().GetCurrentGroup(), CUID::FromString(m_groupIds.at("Beta")));
    }

    void exportWithAttachmentsMakesAVid5FolderThatImportsBack()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Web One"));
        // The folder chooser answers with this location, and the name dialog supplies the name
        // within it.
        const QString location = FilePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(location));
        // A name typed with the ending gets a second one.
        const QString folder = QDir(location).filePath(QStringLiteral("Backup.vid.vid"));
        DialogAnswers answers;
        answers.exportChoice = QStringLiteral("allChoice");
        answers.fileName = QStringLiteral("Backup.vid");
        messages->QueueAnswer(MessageAnswer::Ok);
        messages->QueueAnswer(MessageAnswer::Yes); // mail it
        const ExportSeen seen = ExportThroughMenu(session, Command::ExportVid, location, answers);
        // Web One is selected and has an attachment, so the attachments option is offered.
        QVERIFY(seen.dialogs.attachmentsEnabled);
        QCOMPARE(seen.captions, QStringList { "Choose the location..." });
        QCOMPARE(
            messages->Texts(),
            QStringList({ LoadString(StringId::ExportSucceeded), LoadString(StringId::MailExportQuestion) }));
        // The archive went to the mail client and is gone afterwards.
        QCOMPARE(seen.mails.size(), std::size_t(1));
        QCOMPARE(seen.mails[0].path, folder + QStringLiteral(".zip"));
        // A zip archive begins with the bytes PK.
        QVERIFY(seen.mails[0].bytes.startsWith("PK"));
        QVERIFY(!QFile::exists(folder + QStringLiteral(".zip")));
        // Inside the folder, the vID file has the same name as the folder.
        const QString vid = QDir(folder).filePath(QStringLiteral("Backup.vid.vid"));
        QVERIFY(QFileInfo(vid).isFile());
        QCOMPARE(Mode(vid), mode_t(0600));
        // The first 512 bytes are enough for DetectFormat. The file inside a vID5 folder is a vID
        // 4 file.
        QCOMPARE(DetectFormat(ReadAll(vid).left(512).toStdString()), ExchangeFormat::Vid4);
        // The attachment file is keyed by the record's UID string.
        const std::string stem = m_recordIds.at("Web One");
        std::string key;
        {
            const std::string text = ReadAll(vid).toStdString();
            CVidReader reader(text, ExchangeFormat::Vid4);
            CVidItem item;
            while (reader.Next(item)) {
                if (item.kind == VidItemKind::Record && item.texts.at(0) == "Web One") {
                    QCOMPARE(item.attachmentStem, stem);
                    QCOMPARE(item.attachmentName, std::string("contract.pdf"));
                    // The key read from the record line is needed to read the attachment file
                    // back.
                    key = item.attachmentKey;
                }
            }
        }
        std::string contents;
        QVERIFY(ReadAttachmentFile(folder, stem, key, contents));
        QVERIFY(QByteArray::fromStdString(contents).startsWith(kAttachment));

        // The folder comes back in through "vID5 folder", attachment and all.
        messages->Clear();
        const std::set<Values> beta = Beta(session);
        ImportThroughMenu(session, Command::ImportFolder, folder, "Beta");
        QCOMPARE(messages->Texts(), QStringList());
        // Four records come in, but the copy of Beta Record equals the original and merges with it
        // in the set, leaving three new values.
        QCOMPARE(Without(Beta(session), beta).size(), std::size_t(3)); // Beta Record came back too
        CRecord* copy = nullptr;
        // Looks for the copy by name and target group; the original Web One stays in Alpha.
        for (CRecord* record : session.Database().GetRecords().Records()) {
            if (record->GetFieldText(0) == "Web One"
                && record->GetGroupUID() == CUID::FromString(m_groupIds["Beta"]))
                copy = record;
        }
        QVERIFY(copy);
        QCOMPARE(copy->GetAttachmentName(), std::string("contract.pdf"));
        std::string stored;
        QVERIFY(LoadAttachment(*copy, stored));
        QVERIFY(QByteArray::fromStdString(stored).startsWith(kAttachment));
    }

    void replacingAVid5FolderRemovesTheOldOneFirst()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Web One"));
        const QString location = FilePath(QStringLiteral("replace"));
        // The typed name Safe gains the ending once; compare Backup.vid, which becomes
        // Backup.vid.vid.
        const QString folder = QDir(location).filePath(QStringLiteral("Safe.vid"));
        // A stale file in an existing folder of that name shows whether the old folder is removed
        // before the new one is written.
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("Files"))));
        QVERIFY(WriteAll(QDir(folder).filePath(QStringLiteral("Files/stale.tfa")), "old"));
        DialogAnswers answers;
        answers.fileName = QStringLiteral("Safe");
        // Yes answers the question about the existing name, Ok the success message and No the mail
        // question.
        messages->QueueAnswer(MessageAnswer::Yes); // replace it
        messages->QueueAnswer(MessageAnswer::Ok);
        messages->QueueAnswer(MessageAnswer::No); // no mail
        const ExportSeen seen = ExportThroughMenu(session, Command::ExportVid, location, answers);
        QCOMPARE(messages->Texts(),
                 QStringList({ LoadString(StringId::FileNameExists), LoadString(StringId::ExportSucceeded),
                               LoadString(StringId::MailExportQuestion) }));
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("Files/stale.tfa"))));
        // The new folder holds Web One's attachment under its record UID with the .tfa ending.
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("Files/")
                                                    + QString::fromStdString(m_recordIds.at("Web One"))
                                                    + QStringLiteral(".tfa"))));
        QVERIFY(seen.mails.empty());
    }

    void aSelectionWithoutAttachmentsGivesOneFile()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Plain Note"));
        const QString path = FilePath(QStringLiteral("plain.vid"));
        messages->QueueAnswer(MessageAnswer::Ok);
        messages->QueueAnswer(MessageAnswer::No);
        // Plain Note has no attachment, so the checkbox is disabled and the export stays a single
        // file at the chosen path.
        QVERIFY(!ExportThroughMenu(session, Command::ExportMail, path).dialogs.attachmentsEnabled);
        QCOMPARE(DetectFormat(ReadAll(path).toStdString()), ExchangeFormat::Vid3);
        QCOMPARE(ReadVid(ReadAll(path)).size(), std::size_t(1));
    }

    void theTipCanBeTurnedOff()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Plain Note"));
        const QString path = FilePath(QStringLiteral("tip.vid"));
        DialogAnswers cancel;
        cancel.tipContinue = false;
        // Rejecting the tip stops the command before the export dialog appears.
        DialogsSeen seen = ExportThroughMenu(session, Command::ExportVid, path, cancel).dialogs;
        QCOMPARE(seen.tips, 1);
        QCOMPARE(seen.exportDialogs, 0); // anything but Continue stops

        DialogAnswers turnOff;
        turnOff.tipDontShowAgain = true;
        // The tip still shows this time; the checkbox takes effect for later exports.
        seen = ExportThroughMenu(session, Command::ExportVid, path, turnOff).dialogs;
        QCOMPARE(seen.tips, 1);
        QCOMPARE(seen.exportDialogs, 1);
        // The export half is cleared; the import tip stays on.
        QCOMPARE(CAppPrefMgr::GetInstance()->GetExportImportTip(), 0x10000);
        // The tip no longer appears, and the export dialog follows at once.
        seen = ExportThroughMenu(session, Command::ExportVid, path).dialogs;
        QCOMPARE(seen.tips, 0);
        QCOMPARE(seen.exportDialogs, 1);
    }

    void exportRights_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("personalGroup");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("allOffered");
        QTest::newRow("export right") << false << false << false << true;
        QTest::newRow("no right, shared group") << true << false << true << false;
        QTest::newRow("no right, personal group") << true << true << false << false;
    }

    void exportRights()
    {
        QFETCH(bool, limited);
        QFETCH(bool, personalGroup);
        QFETCH(bool, refused);
        QFETCH(bool, allOffered);
        ScopedMessages messages;
        // Signs in directly so each row can choose between the two accounts.
        SignedInSession session(limited ? kLimited : kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        const std::string group
            = personalGroup ? (limited ? m_limitedId : m_groupIds.at("Personal")) : m_groupIds.at("Alpha");
        session.View().ChooseGroup(CUID::FromString(group));
        DialogAnswers answers;
        answers.exportChoice = QStringLiteral("allChoice");
        const DialogsSeen seen
            = ExportThroughMenu(session, Command::ExportCsv, FilePath(QStringLiteral("rights.csv")), answers)
                  .dialogs;
        // A refused export shows only the privilege message and never opens the dialog.
        if (refused) {
            QCOMPARE(messages->Texts(), QStringList { "You don't have privilege to export records." });
            QCOMPARE(seen.exportDialogs, 0);
            return;
        }
        QCOMPARE(seen.exportDialogs, 1);
        // The limited account gets the dialog in its personal group, but without the all-records
        // choice.
        QCOMPARE(seen.allChoiceEnabled, allOffered);
    }

    void importRights_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("group"); // "", "Alpha" or "Personal"
        QTest::addColumn<QString>("message");
        QTest::newRow("no group selected") << false << ""
                                           << "You should have atleast one group to import records.";
        QTest::newRow("no right, shared group") << true << "Alpha"
                                                << "You don't have privilege to import record.";
        QTest::newRow("no right, personal group") << true << "Personal"
                                                  << "";
        QTest::newRow("all rights") << false << "Alpha"
                                    << "";
    }

    void importRights()
    {
        QFETCH(bool, limited);
        QFETCH(QString, group);
        QFETCH(QString, message);
        const QString path = FilePath(QStringLiteral("rights.csv"));
        // One CSV row of the Web type. It imports only where the command gets as far as the file
        // chooser.
        QVERIFY(WriteAll(path, "Web,Imported One,u,p\r\n"));
        ScopedMessages messages;
        SignedInSession session(limited ? kLimited : kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        const std::string groupId = group.isEmpty() ? std::string()
            : group == QStringLiteral("Personal")   ? (limited ? m_limitedId : m_groupIds.at("Personal"))
                                                    : m_groupIds.at(group.toStdString());
        // An empty CUID selects no group at all, which brings the first row's message.
        session.View().ChooseGroup(groupId.empty() ? CUID() : CUID::FromString(groupId));
        // No dialog driver is needed, because a CSV import opens no dialog here.
        DesktopAnswers desktop;
        desktop.openFile = path;
        session.View().RunCommand(Command::ImportCsv);
        QCOMPARE(messages->Texts(), message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(session.CountLive("Imported One"), message.isEmpty() ? 1 : 0);
        // The file chooser opens only after the group and rights checks pass, so refused rows
        // record no caption.
        QCOMPARE(desktop.captions, message.isEmpty() ? QStringList { "Import File" } : QStringList());
    }

    void protectedImportAsksUntilThePasswordIsRight_data()
    {
        QTest::addColumn<QStringList>("tries");
        QTest::addColumn<int>("imported");
        QTest::newRow("wrong, then cancel") << QStringList { "wrong" } << 0;
        QTest::newRow("cancel at once") << QStringList() << 0;
        QTest::newRow("wrong, then right") << QStringList { "wrong", "right one" } << 1;
    }

    void protectedImportAsksUntilThePasswordIsRight()
    {
        QFETCH(QStringList, tries);
        QFETCH(int, imported);
        // The file is protected with "right one", so each row's tries are checked against it.
        const QString path = OneRecordVid(QStringLiteral("guarded.vid"), "Guarded", "right one");
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        DialogAnswers answers;
        answers.importPasswords = tries;
        const DialogsSeen seen = ImportThroughMenu(session, Command::ImportVid, path, "Beta", answers);
        QCOMPARE(seen.importPasswordTries, int(tries.size()));
        // Only a refused password keeps the dialog open, and in these rows that password is
        // "wrong".
        QCOMPARE(seen.importDialogStayedOpen, tries.contains(QStringLiteral("wrong")));
        QStringList refusals;
        // One refusal message per wrong try; each row holds at most one.
        if (tries.contains(QStringLiteral("wrong")))
            refusals << LoadString(StringId::WrongImportPassword);
        QCOMPARE(messages->Texts(), refusals);
        QCOMPARE(session.CountLive("Guarded"), imported);
        QCOMPARE(AddEntries(), int64_t(imported));
    }

    void anUnprotectedVidNeverAsksForAPassword()
    {
        const QString path = OneRecordVid(QStringLiteral("open.vid"), "Open", "");
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        DialogAnswers answers;
        // A password is ready to use, but the dialog should never come up, so the try count stays
        // 0.
        answers.importPasswords = { "anything" };
        const DialogsSeen seen = ImportThroughMenu(session, Command::ImportVid, path, "Beta", answers);
        QCOMPARE(seen.importPasswordTries, 0);
        QCOMPARE(session.CountLive("Open"), 1);
        QCOMPARE(messages->Texts(), QStringList());
    }

    void filesThatCannotBeImported_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no such file
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        const QString unknown = QStringLiteral("Tessarin Enterprise doesn't recognize that type of file.");
        // The header declares a newer vID version than the reader handles.
        QTest::newRow("future vID") << QByteArray("Tessarin vID File -v5.0\r\nF\r\nF,31,Future,u,p\r\n")
                                    << int(Command::ImportVid) << LoadString(StringId::FutureVidFile);
        QTest::newRow("binary") << QByteArray("%PDF-1.4\n\x01\x02\x03\x04", 13) << int(Command::ImportVid)
                                << unknown;
        QTest::newRow("binary through the CSV command")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << int(Command::ImportCsv) << unknown;
        // An empty array makes the test delete the file without writing a new one.
        QTest::newRow("missing") << QByteArray() << int(Command::ImportVid)
                                 << LoadString(StringId::ImportFileUnreadable);
    }

    void filesThatCannotBeImported()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, command);
        QFETCH(QString, message);
        const QString path = FilePath(QStringLiteral("refused.vid"));
        // The directory is shared between rows, so a file left by an earlier row is removed first.
        QFile::remove(path);
        if (!contents.isEmpty())
            QVERIFY(WriteAll(path, contents));
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        const int64_t before = RecordsIn("Beta");
        ImportThroughMenu(session, Command(command), path, "Beta");
        QCOMPARE(messages->Texts(), QStringList { message });
        // The refusal message is shown as a warning.
        QCOMPARE(messages->Requests().back().icon, MessageIcon::Warning);
        QCOMPARE(RecordsIn("Beta"), before);
    }

    void droppedFiles_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("imported");
        QTest::newRow("import right")
            << false << QStringList { "Tessarin Enterprise doesn't recognize that file type." } << 1;
        QTest::newRow("no import right")
            << true << QStringList { "You don't have privilege to import record." } << 0;
    }

    void droppedFiles()
    {
        QFETCH(bool, limited);
        QFETCH(QStringList, messages);
        QFETCH(int, imported);
        const QString data = FilePath(QStringLiteral("DATA.VID"));
        // The name ends in .VID in upper case. The row's column 12 names Alpha, and column 11 is
        // its note.
        QVERIFY(WriteAll(data, "Tessarin Export File\r\nWeb,Dropped,u,p,,,,,,,,note,Alpha\r\n"));
        const QString pdf = FilePath(QStringLiteral("report.pdf"));
        // Holds CSV text under a .pdf name, so only its name can stop it from being imported.
        QVERIFY(WriteAll(pdf, "Web,Not Imported,u,p\r\n"));
        ScopedMessages shown;
        SignedInSession session(limited ? kLimited : kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        session.View().ChooseGroup(CUID::FromString(m_groupIds.at("Alpha")));
        session.View().DropFiles({ data, pdf });
        // With the import right, DATA.VID is taken and report.pdf is refused. Without the right,
        // only the privilege message appears and neither file is read.
        QCOMPARE(shown->Texts(), messages);
        QCOMPARE(session.CountLive("Dropped"), imported);
        QCOMPARE(session.CountLive("Not Imported"), 0);
        // Alpha holds its three seeded records plus any dropped one.
        QCOMPARE(RecordsIn("Alpha"), int64_t(3 + imported));
    }

    void aFileHandedOverIsImportedAfterYes_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<int>("imported");
        QTest::newRow("Yes") << MessageAnswer::Yes << 1;
        QTest::newRow("No") << MessageAnswer::No << 0;
    }

    void aFileHandedOverIsImportedAfterYes()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(int, imported);
        const QString path = FilePath(QStringLiteral("handed.csv"));
        QVERIFY(WriteAll(path, "Web,Handed Over,u,p\r\n"));
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        session.View().ChooseGroup(CUID::FromString(m_groupIds.at("Beta")));
        // The answer given to the question about importing the handed file.
        messages->QueueAnswer(answer);
        session.View().ImportHandedOverFile(path);
        QCOMPARE(messages->Texts(), QStringList { "Do you want to import the file handed.csv?" });
        QCOMPARE(messages->Requests().back().buttons, MessageButtons::YesNo);
        QCOMPARE(session.CountLive("Handed Over"), imported);
        // Beta starts with Beta Record alone, so Yes gives 2 rows and No gives 1.
        QCOMPARE(RecordsIn("Beta"), int64_t(1 + imported));
    }

    void anImportCanBeCancelledBetweenRecords()
    {
        // Enough lines for the import to still be running when the 5 ms watcher first sees
        // progress.
        constexpr int kLines = 20000;
        QByteArray csv;
        for (int i = 0; i < kLines; ++i)
            csv += "Web,Bulk " + QByteArray::number(i) + ",user,secret\r\n";
        const QString path = FilePath(QStringLiteral("bulk.csv"));
        QVERIFY(WriteAll(path, csv));
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        // Cancel once the bar shows the first records written.
        std::pair<std::size_t, std::size_t> progress;
        // Polls the progress bar during the import's own event loop. It is deleted as soon as the
        // import returns, so its lambda cannot run with progress gone out of scope.
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [&progress, watch] {
            // first is compared with 10 as the records written, and second with the total line
            // count.
            progress = CBasicProgressBar::CurrentProgress();
            if (progress.first >= 10) {
                watch->stop();
                CBasicProgressBar::RequestCancel();
            }
        });
        watch->start(5);
        const int64_t before = RecordsIn("Beta");
        ImportThroughMenu(session, Command::ImportCsv, path, "Beta");
        delete watch;
        // The bar's total covered every line of the file before the cancel.
        QCOMPARE(progress.second, std::size_t(kLines));
        const int64_t written = RecordsIn("Beta") - before;
        // At least ten records were written before the cancel and fewer than all of them; the
        // message shows the actual count if the check fails.
        QVERIFY2(written >= 10 && written < kLines, qPrintable(QString::number(written)));
        // The message gives the count written and the total, for example 12 of 20000.
        QCOMPARE(messages->Texts(),
                 QStringList { LoadString(StringId::ImportCancelled).arg(written).arg(kLines) });
        // What was written stays, is shown and was logged, one entry per record.
        QCOMPARE(AddEntries(), written);
        // One seeded record plus every written one is visible in memory.
        QCOMPARE(int64_t(Beta(session).size()), 1 + written);
    }

    void anExportThatCannotBeWrittenSaysSoAndOffersNoMail()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        QVERIFY(session.Select("Plain Note"));
        // The folder does not exist, so the file cannot be created.
        const QString path = FilePath(QStringLiteral("no such folder/out.csv"));
        const ExportSeen seen = ExportThroughMenu(session, Command::ExportCsv, path);
        // Both messages appear, and no success message or mail question follows.
        QCOMPARE(messages->Texts(),
                 QStringList({ LoadString(StringId::ExportFileNotCreated),
                               LoadString(StringId::ExportFileNotWritten) }));
        QCOMPARE(messages->Requests().back().icon, MessageIcon::Warning);
        QVERIFY(seen.mails.empty());
        QVERIFY(!QFile::exists(path));
    }

    void exportWarnsBeforeLongNotesAreCut()
    {
        ScopedMessages messages;
        Session session;
        QVERIFY(session.Started());
        CRecord* record = session.Select("Plain Note");
        QVERIFY(record);
        // The note is changed only in the client's memory, to a length the export cuts.
        record->SetNote(std::string(5000, 'n')); // as another client may have stored it
        const QString path = FilePath(QStringLiteral("long.csv"));
        // No to the cut warning stops the export before any file is written.
        messages->QueueAnswer(MessageAnswer::No);
        ExportThroughMenu(session, Command::ExportCsv, path);
        // The argument 1 is the number of records whose texts would be cut.
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::ExportTextsCut).arg(1) });
        QVERIFY(!QFile::exists(path));
    }
};

// Creates the application object, runs each private slot in order, and returns the QTest result;
// the moc include supplies the meta-object for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestExchangeCommands)
#include "TestExchangeCommands.moc"
