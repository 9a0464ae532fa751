// "Define Type" on a type of a small safe on the test server: what it shows,
// the checks of OK, and the three outcomes it leaves for its caller (a changed
// copy, a new type from a rename, or "create a new type instead"). The dialog
// itself never writes.

#include "SignedInSession.h"
#include "TestServer.h"
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "platform/EditingDialogs.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/ChooseIconDlg.h"
#include "workspace/DefineTypeDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Registers MessageAnswer with Qt's meta-type system, so QTest::addColumn<MessageAnswer> and
// QFETCH in sameNameAsksWhatToChange can carry it as a data column.
Q_DECLARE_METATYPE(MessageAnswer)

namespace {

// kMaster, kUser and kPassword are used both to build the safe and account in init and to sign in
// each test session; SignInShared and SignedInSession only succeed when all three match what init
// created.
const std::string kMaster = "Define type master";
const std::string kUser = "tuser";
const std::string kPassword = "Type-Pass-1";

// A type whose labels differ from the defaults, field 2 masked, icon 12, and a
// tenth label that is not "Date Mod".
constexpr const char* kBankId = "00A1B2C3D4E5F601";
// Name of the second seeded type; the "another type's name" row types it into Bank's dialog to
// trip the duplicate-name check.
constexpr const char* kOtherName = "Other Type";

} // namespace

// Qt Test runs initTestCase once, then calls init before every private slot, so each test starts
// from a recreated safe that holds only the two types written in init.
class TestDefineTypeDlg : public QObject
{
    Q_OBJECT

private:
    // Temporary folder handed to UsePrivateSettings; the tests' settings live there and are
    // removed with the object.
    QTemporaryDir m_settings;
    // Made once in initTestCase and rebuilt by Recreate in every init.
    std::unique_ptr<TestSafe> m_safe;

    // Returns the session's own loaded Bank type, not a copy, so a test that changes it through
    // this pointer changes what the dialog is then built from and what the final checks read.
    CTypeItem* Bank(SignedInSession& session)
    {
        return session.Database().GetTypes().FindType(CUID::FromString(kBankId));
    }

    int64_t TypeRows() { return m_safe->QueryInt("SELECT COUNT(*) FROM TYPETABLE"); }

private slots:
    // Settings are redirected before the safe is made, so nothing the safe or sign-in writes
    // reaches the user's real settings.
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        UsePrivateSettings(m_settings);
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    }

    // Writes two types, Bank and Other Type, through the item writer after a shared sign-in and a
    // load. Each gets labels "<name> label 1" up to "<name> label 9", a last label of "Expires",
    // mask 0x2 and icon 12.
    void init()
    {
        m_safe->Recreate({ kMaster, {} });
        m_safe->AddAccount(kUser, kPassword);
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        for (const auto& [id, name] :
             { std::pair { kBankId, "Bank" }, std::pair { "00A1B2C3D4E5F602", kOtherName } }) {
            CTypeItem type;
            type.SetUID(CUID::FromString(id));
            type.SetName(name);
            // The last field is set apart below, so index 0 gets "Bank label 1" and index 8 gets
            // "Bank label 9", as opensOnTheTypeWithDateModLast checks.
            for (int i = 0; i < kFieldCount - 1; ++i)
                type.SetFieldText(i, std::string(name) + " label " + std::to_string(i + 1));
            type.SetFieldText(kFieldCount - 1, "Expires");
            // 0x2 sets only bit 1, so MaskBox(1) opens checked and MaskBox(0) unchecked.
            type.SetMasks(0x2);
            type.SetIcon(12);
            QVERIFY(database.GetItemWriter().AddType(type));
        }
    }

    // Checks what the dialog shows for the stored Bank type before any input, including the
    // 31-character cap on the name box.
    void opensOnTheTypeWithDateModLast()
    {
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        CDefineTypeDlg dialog(*Bank(session), session.Database(), session.View());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Define Type"));
        QVERIFY(IsEditingDialog(&dialog));
        QCOMPARE(dialog.NameBox()->text(), QStringLiteral("Bank"));
        QCOMPARE(dialog.NameBox()->maxLength(), 31);
        QCOMPARE(dialog.LabelBox(0)->text(), QStringLiteral("Bank label 1"));
        QCOMPARE(dialog.LabelBox(8)->text(), QStringLiteral("Bank label 9"));
        // Whatever the type stores, the tenth field is the date of the last change.
        QCOMPARE(dialog.LabelBox(9)->text(), QStringLiteral("Date Mod"));
        // The tenth label can't be typed over, so the shown "Date Mod" is what OK always reads
        // back for it.
        QVERIFY(dialog.LabelBox(9)->isReadOnly());
        QVERIFY(!dialog.MaskBox(0)->isChecked());
        QVERIFY(dialog.MaskBox(1)->isChecked());
        QCOMPARE(dialog.GetIcon(), 12);
    }

    // An empty type (add mode) shows the default labels.
    void newTypeShowsDefaults()
    {
        // In add mode an empty CTypeItem shows the default labels, and OK hands back an edited
        // copy. Its masks are 0x4, because only MaskBox(2), bit 2, was ticked. Every label counts
        // as changed: 0x3FF sets bits 0 to 9, one for each of the ten label boxes.
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        const CTypeItem empty;
        CDefineTypeDlg dialog(empty, session.Database(), session.View());
        dialog.SetAddMode(true);
        QCOMPARE(dialog.NameBox()->text(), QString());
        QCOMPARE(dialog.LabelBox(0)->text(), QStringLiteral("Field 1"));
        QCOMPARE(dialog.LabelBox(9)->text(), QStringLiteral("Date Mod"));
        dialog.NameBox()->setText(QStringLiteral("Fresh"));
        dialog.LabelBox(2)->setText(QStringLiteral("PIN"));
        dialog.MaskBox(2)->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.IsChanged());
        const CTypeItem* edited = dialog.GetEditedType();
        QVERIFY(edited);
        QCOMPARE(edited->GetName(), std::string("Fresh"));
        QCOMPARE(edited->GetFieldText(2), std::string("PIN"));
        QCOMPARE(edited->GetFieldText(9), std::string("Date Mod"));
        QCOMPARE(edited->GetMasks(), uint16_t(0x4));
        QCOMPARE(dialog.GetChangedLabels(), uint16_t(0x3FF));
    }

    // Each row is one OK that must be refused with exactly this one message, with the dialog left
    // visible and no result recorded.
    void checksKeepTheDialogOpen_data()
    {
        QTest::addColumn<bool>("addMode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << false << "" << false << "You must supply a name for this type.";
        QTest::newRow("another type's name")
            << false << kOtherName << false << "A type with that name already exists.";
        QTest::newRow("a new type under an existing name")
            << true << "Bank" << false << "A type with that name already exists.";
        // The type row is deleted on the server after the dialog is built, so the in-memory type
        // still exists but OK's check against the server fails.
        QTest::newRow("deleted on the server meanwhile")
            << false << "Bank" << true << "Operation failed. Please reload the database first.";
        // The character is outside what the safe's code page can hold, so the name is refused even
        // though it differs from every stored name.
        QTest::newRow("a character the safe cannot hold")
            << false << QString::fromUtf8("Bank \u4e2d") << false
            << LoadString(StringId::CharacterNotSupported);
    }

    void checksKeepTheDialogOpen()
    {
        QFETCH(bool, addMode);
        QFETCH(QString, name);
        QFETCH(bool, deletedMeanwhile);
        QFETCH(QString, message);
        ScopedMessages messages;
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        const CTypeItem empty;
        // Add mode starts from an empty type; otherwise the dialog edits the session's Bank type.
        CDefineTypeDlg dialog(addMode ? empty : *Bank(session), session.Database(), session.View());
        dialog.SetAddMode(addMode);
        dialog.NameBox()->setText(name);
        // A label change means OK has something to save, unlike okWithoutChangeLeavesNothing where
        // OK simply closes. So the refusal comes from the name or server check.
        dialog.LabelBox(0)->setText(QStringLiteral("changed"));
        if (deletedMeanwhile)
            m_safe->Exec(std::string("DELETE FROM TYPETABLE WHERE UID = '") + kBankId + "'");
        // Shown before accept so isVisible afterwards tells whether OK closed the dialog.
        dialog.show();
        dialog.accept();
        QCOMPARE(messages->Texts(), QStringList { message });
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.IsChanged());
        QVERIFY(!dialog.GetEditedType());
    }

    // OK on an unchanged type, or with the same texts typed again, changes nothing.
    void okWithoutChangeLeavesNothing()
    {
        // An unchanged OK still closes with Accepted, but it reports no change, hands back no type
        // and asks nothing.
        ScopedMessages messages;
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        CTypeItem* bank = Bank(session);
        // The dialog always shows "Date Mod" in the tenth box. Storing the same text here keeps
        // field 9 from counting as changed. With the seeded "Expires" it would differ, as
        // sameNameAsksWhatToChange shows.
        bank->SetFieldText(kFieldCount - 1, "Date Mod"); // as a type saved here stores it
        CDefineTypeDlg dialog(*bank, session.Database(), session.View());
        // Retyping the same text must not count as a change.
        dialog.LabelBox(3)->setText(dialog.LabelBox(3)->text());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.IsChanged());
        QVERIFY(!dialog.GetEditedType());
        QVERIFY(!dialog.IsNewTypeCreated());
        QVERIFY(messages->Texts().isEmpty());
    }

    void renameMakesANewType()
    {
        // With a new name, OK builds a separate new type from the dialog's values, with no
        // question asked. The Bank type is left as it was.
        ScopedMessages messages;
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        CTypeItem* bank = Bank(session);
        CDefineTypeDlg dialog(*bank, session.Database(), session.View());
        dialog.NameBox()->setText(QStringLiteral("Bank 2"));
        dialog.LabelBox(0)->setText(QStringLiteral("Account"));
        dialog.MaskBox(0)->setChecked(true);
        dialog.accept();
        QVERIFY(messages->Texts().isEmpty()); // no question: the type itself stays
        QVERIFY(dialog.IsChanged());
        QVERIFY(dialog.IsNewTypeCreated());
        QVERIFY(!dialog.GetEditedType());
        // TakeNewType hands ownership to the caller. Untouched fields come from Bank, so field 1
        // stays "Bank label 2". Masks become 0x3, the stored bit 1 plus the newly ticked bit 0,
        // and icon 12 is kept.
        const std::unique_ptr<CTypeItem> fresh = dialog.TakeNewType();
        QCOMPARE(fresh->GetName(), std::string("Bank 2"));
        QCOMPARE(fresh->GetFieldText(0), std::string("Account"));
        QCOMPARE(fresh->GetFieldText(1), std::string("Bank label 2"));
        QCOMPARE(fresh->GetFieldText(9), std::string("Date Mod"));
        QCOMPARE(fresh->GetMasks(), uint16_t(0x3));
        QCOMPARE(fresh->GetIcon(), uint16_t(12));
        QVERIFY(fresh->GetUID().IsNull()); // the caller gives it its identifier
        QCOMPARE(bank->GetName(), std::string("Bank"));
        QCOMPARE(bank->GetFieldText(0), std::string("Bank label 1"));
    }

    // The same name with other labels: change all the type's records, or make a new type?
    void sameNameAsksWhatToChange_data()
    {
        // One row per button of the Yes/No/Cancel question that OK asks when the name is unchanged
        // but the fields differ.
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("Yes: a new type instead") << MessageAnswer::Yes;
        QTest::newRow("No: change the type") << MessageAnswer::No;
        QTest::newRow("Cancel: back to the dialog") << MessageAnswer::Cancel;
    }

    void sameNameAsksWhatToChange()
    {
        QFETCH(MessageAnswer, answer);
        ScopedMessages messages;
        // The answer is queued before OK, so the question raised inside accept is answered at once
        // instead of waiting.
        messages->QueueAnswer(answer);
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        CTypeItem* bank = Bank(session);
        CDefineTypeDlg dialog(*bank, session.Database(), session.View());
        // Shown first so that isVisible afterwards separates Cancel, which stays open, from Yes
        // and No, which close.
        dialog.show();
        dialog.LabelBox(4)->setText(QStringLiteral("Branch"));
        dialog.MaskBox(1)->setChecked(false);
        dialog.accept();
        QCOMPARE(messages->Texts(), QStringList { LoadString(StringId::CreateNewTypeInstead) });
        QCOMPARE(messages->Requests().front().buttons, MessageButtons::YesNoCancel);
        QCOMPARE(dialog.isVisible(), answer == MessageAnswer::Cancel);
        QCOMPARE(dialog.IsCreateNewInstead(), answer == MessageAnswer::Yes);
        QCOMPARE(dialog.IsChanged(), answer != MessageAnswer::Cancel);
        QVERIFY(!dialog.IsNewTypeCreated());
        const CTypeItem* edited = dialog.GetEditedType();
        QCOMPARE(edited != nullptr, answer == MessageAnswer::No);
        if (edited) {
            // Exactly the fields that differ count as changed; the stored
            // tenth label was not "Date Mod", so it is one of them.
            QCOMPARE(dialog.GetChangedLabels(), uint16_t((1u << 4) | (1u << 9)));
            // The stored masks were 0x2; unticking box 1 clears bit 1, so the changed-mask set is
            // 0x2 and the edited masks become 0.
            QCOMPARE(dialog.GetChangedMasks(), uint16_t(1u << 1));
            QVERIFY(!dialog.IsIconChanged());
            QCOMPARE(edited->GetFieldText(4), std::string("Branch"));
            QCOMPARE(edited->GetFieldText(9), std::string("Date Mod"));
            QCOMPARE(edited->GetMasks(), uint16_t(0));
            // The edited copy keeps Bank's identifier, so the caller can apply it to that same
            // type.
            QCOMPARE(edited->GetUID(), bank->GetUID());
        }
        // The dialog leaves the type itself alone.
        QCOMPARE(bank->GetFieldText(4), std::string("Bank label 5"));
        QCOMPARE(bank->GetMasks(), uint16_t(0x2));
    }

    void clickingTheIconOpensTheChooser_data()
    {
        // Both rows open the chooser from the icon picture; only an accepted choice changes the
        // icon.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("an icon chosen") << true;
        QTest::newRow("chooser cancelled") << false;
    }

    void clickingTheIconOpensTheChooser()
    {
        QFETCH(bool, confirm);
        ScopedMessages messages;
        // Here only the icon differs, so the same-name question comes up, and No picks "change the
        // type". When the chooser is cancelled nothing differs, no question is asked and the
        // queued answer goes unused.
        messages->QueueAnswer(MessageAnswer::No);
        SignedInSession session(kUser, kPassword, kMaster);
        QVERIFY(session.Started());
        // Setting the tenth label to "Date Mod" keeps field 9 out of the differences, so the icon
        // is the only change.
        Bank(session)->SetFieldText(kFieldCount - 1, "Date Mod");
        CDefineTypeDlg dialog(*Bank(session), session.Database(), session.View());
        dialog.show();
        int shownOn = -1;
        // The mouse click blocks inside the chooser's modal loop. This zero-delay timer fires from
        // that loop, reads the preselected icon, picks 40 and then accepts or rejects, which lets
        // the click return.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<CChooseIconDlg*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            shownOn = chooser->GetSelectedIcon();
            QVERIFY(chooser->SelectIcon(40));
            confirm ? chooser->accept() : chooser->reject();
        });
        // The picture is found by its object name, so renaming that widget breaks this test.
        QLabel* picture = dialog.findChild<QLabel*>(QStringLiteral("iconPicture"));
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(shownOn, 12);
        QCOMPARE(dialog.GetIcon(), confirm ? 40 : 12);
        dialog.accept();
        if (!confirm) {
            QVERIFY(!dialog.IsChanged());
            return;
        }
        QVERIFY(dialog.GetEditedType());
        QVERIFY(dialog.IsIconChanged());
        QCOMPARE(dialog.GetEditedType()->GetIcon(), uint16_t(40));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include supplies
// Q_OBJECT's meta code for a class declared in a .cpp file.
QTEST_MAIN(TestDefineTypeDlg)
#include "TestDefineTypeDlg.moc"
