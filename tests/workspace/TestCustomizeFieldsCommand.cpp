/*
 * Runs the main view's Customize Fields command end to end against the test server, with a full
 * application signed in for each slot. Seed recreates the safe with two groups and one Web Login
 * record in each, and keeps the record ids. SignIn starts the app with a sign-in handler for the
 * seeded account. The command opens a modal dialog, so DialogAnswer polls for it with a timer,
 * drives it and counts how often it was seen. After each command the slots compare the record in
 * memory with what OnServer reads back from the record and custom-type tables.
 */
#include "../app/AppTestSupport.h"
#include "TestServer.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/ItemLists.h"
#include "platform/OneInstance.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/CustomRecordDlg.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

// The main view's Customize Fields command against the test server:
//   Alpha (all rights)               Zeta Web (Web Login: masks field 3)
//   Delta (own rights: add only)     Delta Web
namespace {

const std::string kMaster = "Customize master 2024";
const std::string kUser = "cfuser";
const std::string kPassword = "Cf-Pass-2024";
constexpr const char* kWeb = "0000000000000012";

using Command = CTessarinDesktopView::Command;

// Whatever Customize Record dialog opens while it lives is answered by `act`.
class DialogAnswer
{
public:
    // Polls every 20 ms; the modal dialog's nested event loop keeps running the timer while the
    // command blocks in it.
    explicit DialogAnswer(std::function<void(CCustomRecordDlg&)> act)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            // Acts only on a visible Customize Record dialog that is the active modal widget; the
            // count tells a slot whether the command opened it at all.
            if (auto* dialog = qobject_cast<CCustomRecordDlg*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                ++m_opened;
                act(*dialog);
            }
        });
        m_timer.start();
    }

    int Opened() const { return m_opened; }

private:
    // Stops when the object is destroyed, so an answer must live until the command it answers has
    // returned.
    QTimer m_timer;
    int m_opened = 0;
};

void ClickButton(CCustomRecordDlg& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

QLineEdit* LabelEdit(CCustomRecordDlg& dialog, int field)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("labelEdit%1").arg(field + 1));
}

QCheckBox* MaskCheck(CCustomRecordDlg& dialog, int field)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("maskCheck%1").arg(field + 1));
}

} // namespace

class TestCustomizeFieldsCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    QTemporaryDir m_folder;
    std::unique_ptr<TestSafe> m_safe;
    // Record UIDs by name, used by OnServer and by the SQL that edits or deletes rows behind the
    // client.
    std::map<std::string, std::string> m_recordIds;
    std::unique_ptr<CTessarinDesktopApp> m_app;

    void Seed()
    {
        // Recreated in each init, so changes from one slot never reach the next.
        m_safe->Recreate({ kMaster, {} });
        m_recordIds.clear();
        const std::string alpha = m_safe->AddGroup("Alpha");
        // Delta is made with extra arguments; refusedWithoutTheRightToEdit expects its record to
        // be refused for editing.
        const std::string delta = m_safe->AddGroup("Delta", 1, true);
        m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha", "Delta" });
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        // Both records get a password in field 3 and a date text in field 10, one record per
        // group.
        for (const auto& [name, group] : { std::pair { "Zeta Web", alpha }, std::pair { "Delta Web", delta } }) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(database.GetTypes().FindType(CUID::FromString(kWeb)));
            record.SetGroupUID(CUID::FromString(group));
            record.SetFieldText(0, name);
            record.SetFieldText(2, "s3cret!");
            record.SetFieldText(9, "March 14, 2024");
            QVERIFY(database.GetItemWriter().AddRecord(record));
            m_recordIds[name] = record.GetUID().ToString();
        }
    }

    void SignIn()
    {
        m_app = std::make_unique<CTessarinDesktopApp>(QStringList());
        // The single-instance channel lives in the slot's temporary folder.
        m_app->SetInstanceChannel(std::make_unique<COneInstance>(m_folder.filePath(QStringLiteral("channel"))));
        // The work area is set explicitly rather than read from the screen.
        m_app->SetWorkArea(QRect(0, 0, 1280, 800));
        // Returns the user name on success and nullopt when the shared sign-in fails, so
        // InitInstance reports failure.
        m_app->SetSignInHandler([]() -> std::optional<std::string> {
            if (SignInShared(kUser, kPassword, kMaster) != 0)
                return std::nullopt;
            return kUser;
        });
        QVERIFY(m_app->InitInstance());
    }

    CTessarinDesktopView& View()
    {
        return *static_cast<CTessarinDesktopView*>(m_app->GetMainFrame()->GetView());
    }

    // Linear search on the first field's text over the loaded records; nullptr when no name
    // matches.
    CRecord* Record(const std::string& name)
    {
        for (CRecord* record : m_app->GetDatabase().GetRecords().Records()) {
            if (record->GetFieldText(0) == name)
                return record;
        }
        return nullptr;
    }

    // The record selected in the list, whatever group it is in.
    CRecord* Select(const std::string& name)
    {
        CRecord* record = Record(name);
        // List presentation with the record's group and all types, so the record is among the
        // listed rows when it is selected.
        View().SetPresentation(CTessarinDesktopView::List);
        View().ChooseGroup(record->GetGroupUID());
        View().ChooseType(ALL_ITEMS_UID);
        return View().SelectRecord(record) ? record : nullptr;
    }

    // What the server holds: the custom flag, and the stored masks and labels of
    // the record's own field layout (none when it has no row).
    struct Stored
    {
        bool custom = false;
        std::optional<int> masks;
        std::vector<std::string> labels;
    };

    Stored OnServer(const std::string& name)
    {
        const std::string id = m_recordIds.at(name);
        Stored stored;
        // HASCUSTOMFIELD is read as an int; any nonzero value counts as custom.
        stored.custom = m_safe->QueryInt("SELECT HASCUSTOMFIELD FROM RECORDTABLE WHERE RECORDID = ?", { id });
        const auto rows = m_safe->QueryRows("SELECT MASKS, FIELD1, FIELD2, FIELD3, FIELD4, FIELD5, FIELD6, "
                                            "FIELD7, FIELD8, FIELD9, FIELD10 FROM CUSTOMTYPETABLE WHERE RECORDID = ?",
                                            { id });
        if (!rows.empty()) {
            stored.masks = std::stoi(rows.at(0).at(0));
            // Columns 1 to 10 of the row are the ten labels, stored encoded and decoded through
            // the safe.
            for (std::size_t i = 1; i <= 10; ++i)
                stored.labels.push_back(m_safe->Decode(rows.at(0).at(i)));
        }
        return stored;
    }

private slots:
    void initTestCase()
    {
        // Without the server the whole test is skipped here, before any safe is made.
        TESSARIN_REQUIRE_SERVER();
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    void init()
    {
        Seed();
        SignIn();
    }

    void cleanup()
    {
        // Closes the main window while the app still exists, then destroys the app; the check
        // covers an InitInstance that made no frame.
        if (m_app && m_app->GetMainFrame())
            m_app->GetMainFrame()->close();
        m_app.reset();
    }

    // Labels and masks are stored with the custom flag, shown at once, and a
    // Reset later gives the record its type's layout back.
    void storesLabelsAndMasks()
    {
        // Captures message box texts; an empty list afterwards means the command raised none.
        ScopedMessages messages;
        CRecord* record = Select("Zeta Web");
        QVERIFY(record);
        QVERIFY(View().GetAction(Command::CustomizeFields)->isEnabled());
        // The type's masks, read before customizing, are the base for the expected values.
        const uint16_t typeMasks = record->GetMasks();
        {
            // Renames field 2 and toggles field 4's mask, bit 0x8 (1 << 3), which the type leaves
            // off, so the result is typeMasks | 0x8.
            DialogAnswer answer([](CCustomRecordDlg& dialog) {
                LabelEdit(dialog, 1)->setText(QStringLiteral("Login name"));
                MaskCheck(dialog, 3)->click();
                ClickButton(dialog, QDialogButtonBox::Ok);
            });
            // The dialog is answered inside the command's modal loop, so Opened is already 1 when
            // trigger returns.
            View().GetAction(Command::CustomizeFields)->trigger();
            QCOMPARE(answer.Opened(), 1);
        }
        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY(record->HasCustomFields());
        QCOMPARE(record->GetFieldLabel(1, nullptr, false), std::string("Login name"));
        QCOMPARE(record->GetMasks(), uint16_t(typeMasks | 0x8));
        Stored stored = OnServer("Zeta Web");
        QVERIFY(stored.custom);
        QCOMPARE(stored.masks, std::optional<int>(typeMasks | 0x8));
        QCOMPARE(stored.labels.at(1), std::string("Login name"));
        // The detail pane still shows the same record object after the change.
        QCOMPARE(View().DetailView()->GetRecord(), record);

        {
            DialogAnswer answer([](CCustomRecordDlg& dialog) {
                QCOMPARE(LabelEdit(dialog, 1)->text(), QStringLiteral("Login name"));
                // Reset and then OK restore the type's layout, which clears the custom flag in
                // memory and on the server.
                ClickButton(dialog, QDialogButtonBox::Reset);
                ClickButton(dialog, QDialogButtonBox::Ok);
            });
            View().RunCommand(Command::CustomizeFields);
        }
        QVERIFY(!record->HasCustomFields());
        QVERIFY(!record->HasCustomLabels());
        QCOMPARE(record->GetMasks(), typeMasks);
        QVERIFY(!OnServer("Zeta Web").custom);
    }

    void cancelOrNoChangeWritesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Cancel after an edit") << true;
        QTest::newRow("OK without a change") << false;
    }

    void cancelOrNoChangeWritesNothing()
    {
        QFETCH(bool, cancel);
        ScopedMessages messages;
        CRecord* record = Select("Zeta Web");
        QVERIFY(record);
        // A write would put the client's (empty) note over this one.
        const std::string id = m_recordIds.at("Zeta Web");
        m_safe->Admin().ExecuteWith("UPDATE RECORDTABLE SET NOTE = ? WHERE RECORDID = ?",
                                    { m_safe->Encode("set by another client"), id });
        DialogAnswer answer([cancel](CCustomRecordDlg& dialog) {
            if (cancel) {
                LabelEdit(dialog, 0)->setText(QStringLiteral("Changed"));
                // Cancel after an edit discards the edit.
                ClickButton(dialog, QDialogButtonBox::Cancel);
            } else {
                ClickButton(dialog, QDialogButtonBox::Ok);
            }
        });
        View().RunCommand(Command::CustomizeFields);
        QCOMPARE(answer.Opened(), 1);
        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY(!record->HasCustomFields());
        QVERIFY(!record->IsChanged());
        QVERIFY(!OnServer("Zeta Web").custom);
        const auto note = m_safe->QueryRows("SELECT NOTE FROM RECORDTABLE WHERE RECORDID = ?", { id });
        // The note is still the other client's, proving that neither Cancel nor an unchanged OK
        // wrote the record.
        QCOMPARE(m_safe->Decode(note.at(0).at(0)), std::string("set by another client"));
    }

    void refusedWithoutTheRightToEdit()
    {
        ScopedMessages messages;
        CRecord* record = Select("Delta Web");
        QVERIFY(record);
        // Cancels in case a dialog opens; Opened must stay 0 because the command refuses before
        // showing it.
        DialogAnswer answer([](CCustomRecordDlg& dialog) { ClickButton(dialog, QDialogButtonBox::Cancel); });
        View().RunCommand(Command::CustomizeFields);
        QCOMPARE(messages->Texts(), QStringList { QStringLiteral("You don't have privilege to edit record.") });
        QCOMPARE(answer.Opened(), 0);
    }

    void recordDeletedByAnotherClient()
    {
        ScopedMessages messages;
        CRecord* record = Select("Zeta Web");
        QVERIFY(record);
        // The row is deleted on the server while the client still holds the record; the command
        // finds this before opening a dialog.
        m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + m_recordIds.at("Zeta Web") + "'");
        DialogAnswer answer([](CCustomRecordDlg& dialog) { ClickButton(dialog, QDialogButtonBox::Cancel); });
        View().RunCommand(Command::CustomizeFields);
        QCOMPARE(messages->Texts(),
                 QStringList { QStringLiteral("Operation failed. Please reload the database first.") });
        QCOMPARE(answer.Opened(), 0);
    }

    // Deleted while the dialog is open: the write fails, the user is told, and the
    // record in memory is as it was.
    void failedWriteRestoresTheRecord()
    {
        ScopedMessages messages;
        CRecord* record = Select("Zeta Web");
        QVERIFY(record);
        const uint16_t masks = record->GetMasks();
        const std::string id = m_recordIds.at("Zeta Web");
        // Edits, then deletes the record on the server before pressing OK, so the dialog closes
        // with changes the write cannot store.
        DialogAnswer answer([this, id](CCustomRecordDlg& dialog) {
            LabelEdit(dialog, 1)->setText(QStringLiteral("Login name"));
            MaskCheck(dialog, 0)->click();
            m_safe->Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + id + "'");
            ClickButton(dialog, QDialogButtonBox::Ok);
        });
        View().RunCommand(Command::CustomizeFields);
        QCOMPARE(answer.Opened(), 1);
        QCOMPARE(messages->Texts(),
                 QStringList { QStringLiteral("Operation failed. Please reload the database first.") });
        // On failure the custom labels and masks are taken back and the record is not left marked
        // as changed.
        QVERIFY(!record->HasCustomFields());
        QVERIFY(!record->HasCustomLabels());
        QVERIFY(!record->IsChanged());
        QCOMPARE(record->GetMasks(), masks);
    }
};

QTEST_MAIN(TestCustomizeFieldsCommand)
#include "TestCustomizeFieldsCommand.moc"
