/*
 * Checks the Customize Record dialog, which opens with a record's field labels and masks plus its
 * type's. It shows ten label boxes and Mask checkboxes, and on OK reports the resulting
 * CustomFields and whether they differ from the record's. The ok slot is data-driven: each row may
 * press Reset, edit one label and toggle one mask, then presses OK and compares the result.
 * Another slot checks the per-box byte and character limits for labels held as Windows-1252 in an
 * encrypted safe. A screenshot is saved only when a folder is named in the environment.
 */
#include "model/Cp1252.h"
#include "platform/AppStyle.h"
#include "resources/Strings.h"
#include "storage/DBConnector.h"
#include "workspace/CustomRecordDlg.h"
#include "workspace/EntryLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Lets CustomFields travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(CustomFields)

namespace {

// Fills labels in order from the list, with at() checking each index; positions not named keep
// their default, and masks are taken as given.
CustomFields Fields(std::initializer_list<const char*> labels, uint16_t masks)
{
    CustomFields fields;
    std::size_t i = 0;
    for (const char* label : labels)
        fields.labels.at(i++) = label;
    fields.masks = masks;
    return fields;
}

// A web log-in record whose third field is masked and whose fourth label is its own.
const CustomFields kType
    = Fields({ "Name", "Username", "Password", "URL", "Email", "", "", "", "", "Date Mod" }, 0x0004);
// The record's own layout: field 4 renamed with a trailing colon, and masks 0x0006 set bits 1 and
// 2, so fields 2 and 3 are masked.
const CustomFields kRecord
    = Fields({ "Name", "Username", "Password", "Admin page:", "Email", "", "", "", "", "Date Mod" }, 0x0006);

QLineEdit* LabelEdit(const QDialog& dialog, int field)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("labelEdit%1").arg(field + 1));
}

QCheckBox* MaskCheck(const QDialog& dialog, int field)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("maskCheck%1").arg(field + 1));
}

// Sends each character as a key event with no key code, so the text goes through the box's input
// checks as typing does, unlike setText.
void TypeText(QWidget* box, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestCustomRecordDlg : public QObject
{
    Q_OBJECT

private slots:
    void opening();
    void ok_data();
    void ok();
    void labelsHoldOnlyWhatTheSafeStores();
    void screenshot();
};

void TestCustomRecordDlg::opening()
{
    CCustomRecordDlg dialog(kRecord, kType);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Customize Record"));
    for (int field = 0; field < kFieldCount; ++field) {
        QVERIFY(LabelEdit(dialog, field));
        QCOMPARE(MaskCheck(dialog, field)->text(), QStringLiteral("Mask"));
        // Boxes follow the record's masks, so indices 1 and 2 are on although the type masks only
        // index 2.
        QCOMPARE(MaskCheck(dialog, field)->isChecked(), field == 1 || field == 2);
    }
    // The trailing ':' is not part of what the box shows.
    QCOMPARE(LabelEdit(dialog, 3)->text(), QStringLiteral("Admin page"));
    QCOMPARE(LabelEdit(dialog, 0)->text(), QStringLiteral("Name"));
    // The mnemonic sits on the last digit, so Field 10 uses &0 and its buddy is the tenth box.
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelCaption1"))->text(), QStringLiteral("Field &1:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelCaption10"))->text(), QStringLiteral("Field 1&0:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelCaption10"))->buddy(), LabelEdit(dialog, 9));
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->button(QDialogButtonBox::Reset)->text(), QStringLiteral("Reset"));
}

void TestCustomRecordDlg::ok_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("editField"); // -1: none
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("toggleMask"); // -1: none
    QTest::addColumn<bool>("changed");
    QTest::addColumn<CustomFields>("result");
    // Each expected result is the record with one change applied.
    CustomFields renamed = kRecord;
    renamed.labels[0] = "Bank";
    CustomFields unmasked = kRecord;
    unmasked.masks = 0x0004;
    CustomFields accented = kRecord;
    // The label typed as Unicode is expected back as Windows-1252 bytes, one per character.
    accented.labels[5] = "Kennw\xF6rter \x80";
    QTest::newRow("nothing changed") << false << -1 << "" << -1 << false << kRecord;
    QTest::newRow("a label") << false << 0 << "Bank" << -1 << true << renamed;
    // Typing back what the box showed is no change, even though the stored label keeps its
    // trailing colon.
    QTest::newRow("a label typed back as it was") << false << 3 << "Admin page" << -1 << false << kRecord;
    QTest::newRow("a mask") << false << -1 << "" << 1 << true << unmasked;
    QTest::newRow("Windows-1252 bytes") << false << 5 << QString::fromUtf8("Kennwörter €") << -1 << true
                                        << accented;
    // Reset takes the type's labels and masks, which differ from the record's, so it counts as a
    // change.
    QTest::newRow("Reset") << true << -1 << "" << -1 << true << kType;
    // Reset and then an edit give the type's layout with only field 1 renamed.
    QTest::newRow("Reset, then a label") << true << 0 << "Bank" << -1 << true
                                         << Fields({ "Bank", "Username", "Password", "URL", "Email", "", "", "",
                                                     "", "Date Mod" },
                                                   0x0004);
}

void TestCustomRecordDlg::ok()
{
    QFETCH(bool, reset);
    QFETCH(int, editField);
    QFETCH(QString, label);
    QFETCH(int, toggleMask);
    QFETCH(bool, changed);
    QFETCH(CustomFields, result);
    CCustomRecordDlg dialog(kRecord, kType);
    // Reset comes before the edits, so a row's edits apply on top of the type's layout.
    if (reset)
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Reset)->click();
    if (editField >= 0)
        LabelEdit(dialog, editField)->setText(label);
    if (toggleMask >= 0)
        MaskCheck(dialog, toggleMask)->click();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.IsChanged(), changed);
    QCOMPARE(dialog.GetFields().labels, result.labels);
    QCOMPARE(dialog.GetFields().masks, result.masks);
}

// Labels are counted in Windows-1252 bytes against what an encrypted safe stores,
// each box on its own; a character the safe cannot hold is refused with the
// sign-in dialog's message.
void TestCustomRecordDlg::labelsHoldOnlyWhatTheSafeStores()
{
    auto writer = CDBConnector::GetInstance()->GetWriter();
    const bool before = writer->IsEncrypted();
    writer->SetEncrypted(true); // a safe with a master password: 240 bytes
    // Record and type are the same, so the record has nothing of its own.
    CCustomRecordDlg dialog(kType, kType);
    // The limit is fixed when the dialog is built, so the writer's flag can be restored at once.
    writer->SetEncrypted(before);
    QLineEdit* box = LabelEdit(dialog, 4);
    // Refused is emitted on the limit attached to this box, once for each rejected input.
    QSignalSpy refusals(CEntryLimit::Of(box), &CEntryLimit::Refused);
    box->setText(QString(239, 'x'));
    // é is one Windows-1252 byte, so 239 + 1 reaches the 240-byte limit exactly.
    TypeText(box, QString::fromUtf8("é"));
    QCOMPARE(box->text().size(), 240); // one Windows-1252 byte each
    // One more byte would pass the limit: the text is kept as it was and Refused fires.
    TypeText(box, QStringLiteral("y"));
    QCOMPARE(box->text(), QString(239, 'x') + QString::fromUtf8("é"));
    QCOMPARE(refusals.size(), 1);

    QLineEdit* other = LabelEdit(dialog, 5);
    // U+20BF has no Windows-1252 byte, so it is dropped and only ab remains.
    TypeText(other, QString::fromUtf8("ab\u20bf"));
    QCOMPARE(other->text(), QStringLiteral("ab"));
    QCOMPARE(refusals.size(), 1); // the other box has its own limit
    // A second spy on the other box's own limit catches its refusal and message.
    QSignalSpy otherRefusals(CEntryLimit::Of(other), &CEntryLimit::Refused);
    TypeText(other, QString::fromUtf8("\u20bf"));
    QCOMPARE(otherRefusals.size(), 1);
    // The message is the character-not-supported text with %s replaced by the code point's
    // description.
    QCOMPARE(otherRefusals.at(0).at(0).toString(),
             LoadString(StringId::CharacterNotSupported).replace("%s", DescribeCodePoint(U'\u20bf')));

    // Reset on a record that has nothing of its own changes nothing.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Reset)->click();
    // Accepting after Reset shows that taking the type's layout changes nothing here.
    dialog.accept();
    QVERIFY(!dialog.IsChanged());
}

void TestCustomRecordDlg::screenshot()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    ApplyApplicationStyle(*qApp);
    CCustomRecordDlg dialog(kRecord, kType);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/gen-customize-record.png")));
}

QTEST_MAIN(TestCustomRecordDlg)
#include "TestCustomRecordDlg.moc"
