/*
 * Drives the import-password dialog through its widgets, which it finds by object name, and checks
 * its texts, the field's limits, where focus goes, and how the dialog reacts to the checker
 * callback passed to its constructor. The callback is called with each password submitted through
 * OK or Return. A false result keeps the dialog open with one message and the typed text selected;
 * a true result accepts the dialog. Cancel must close the dialog without calling the callback or
 * showing a message. The screenshot test only saves an image when an environment variable names a
 * folder, and is skipped otherwise.
 */
#include "../app/AppTestSupport.h"
#include "platform/AppStyle.h"
#include "workspace/GetImportPasswordDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestGetImportPasswordDlg : public QObject
{
    Q_OBJECT

private slots:
    void textsAndField();
    void wrongThenRightPassword();
    void cancelAsksNothing();
    void screenshot();

private:
    // Looks the password field up by object name on every call, so renaming that widget in the
    // dialog breaks every test here.
    static QLineEdit* edit(CGetImportPasswordDlg& dialog)
    {
        return dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    }
    // Takes the first button box found in the dialog; the standard button asked for has to be in
    // that box.
    static QPushButton* button(CGetImportPasswordDlg& dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox*>()->button(which);
    }
};

void TestGetImportPasswordDlg::textsAndField()
{
    // A checker that accepts anything; nothing is submitted in this test, so it is never called.
    CGetImportPasswordDlg dialog([](const QString&) { return true; });
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Get Password"));
    const std::pair<const char*, const char*> labels[] = {
        { "promptLabel", "Please enter the password for this import file." },
        { "passwordLabel", "&Password:" },
        { "caseLabel", "(Password is case sensitive)" },
    };
    // Each label is matched by object name. The ampersand in "&Password:" marks a mnemonic, so the
    // compared text keeps it.
    for (const auto& [name, text] : labels)
        QCOMPARE(dialog.findChild<QLabel*>(QLatin1String(name))->text(), QLatin1String(text));
    QCOMPARE(edit(dialog)->maxLength(), 32);
    QCOMPARE(edit(dialog)->echoMode(), QLineEdit::Password);
    edit(dialog)->setText(QStringLiteral("abc"));
    // Password echo shows one asterisk per character, so "abc" displays as "***".
    QCOMPARE(edit(dialog)->displayText(), QStringLiteral("***"));
    QCOMPARE(dialog.focusWidget(), edit(dialog));
}

void TestGetImportPasswordDlg::wrongThenRightPassword()
{
    // Collects the texts of the messages shown while it is in scope; Clear() empties it between
    // rounds.
    ScopedMessages messages;
    QStringList asked;
    // Records every password it is asked about, and accepts only the exact text "Opal-7".
    CGetImportPasswordDlg dialog([&asked](const QString& password) {
        asked << password;
        return password == QLatin1String("Opal-7");
    });
    dialog.show();
    // The three wrong entries are an empty text, a case difference and a trailing space. Because
    // each is refused, the dialog must pass the text on exactly, without trimming it or folding
    // its case.
    for (const QString& wrong : { QString(), QStringLiteral("opal-7"), QStringLiteral("Opal-7 ") }) {
        edit(dialog)->setText(wrong);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(messages->Texts(),
                 QStringList { QStringLiteral("That is not the correct password for this import file.") });
        messages->Clear();
        QVERIFY(dialog.isVisible());
        // A refused password leaves the result at Rejected while the dialog stays visible.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.focusWidget(), edit(dialog));
        // The whole wrong text is selected so that typing replaces it. For the empty entry the
        // selection is empty too.
        QCOMPARE(edit(dialog)->selectedText(), wrong);
    }
    edit(dialog)->setText(QStringLiteral("Opal-7"));
    // Return in the field goes through the same path as OK.
    QTest::keyClick(edit(dialog), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(messages->Texts().isEmpty());
    QCOMPARE(dialog.Password(), QStringLiteral("Opal-7"));
    // The callback ran once per attempt, in order, and got each text unchanged, including the
    // empty one.
    QCOMPARE(asked, (QStringList { "", "opal-7", "Opal-7 ", "Opal-7" }));
}

void TestGetImportPasswordDlg::cancelAsksNothing()
{
    ScopedMessages messages;
    int asked = 0;
    CGetImportPasswordDlg dialog([&asked](const QString&) {
        ++asked;
        return true;
    });
    // The lambda acts on the dialog while the exec() below runs it: it types a password and then
    // presses Cancel.
    WhenModal<CGetImportPasswordDlg>([](CGetImportPasswordDlg* shown) {
        edit(*shown)->setText(QStringLiteral("whatever"));
        QTest::mouseClick(button(*shown, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Cancel never reached the checker, even though the field held text.
    QCOMPARE(asked, 0);
    QVERIFY(messages->Texts().isEmpty());
}

void TestGetImportPasswordDlg::screenshot()
{
    // Skipped unless the variable names a folder; the image is written into that folder.
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    // Applies the application style first, so the image shows the dialog as the application draws
    // it.
    ApplyApplicationStyle(*qApp);
    CGetImportPasswordDlg dialog([](const QString&) { return false; });
    edit(dialog)->setText(QStringLiteral("Opal-7"));
    dialog.show();
    // Waits until the window is exposed, so the grab holds the painted dialog.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/GetImportPasswordDlg.png")));
}

QTEST_MAIN(TestGetImportPasswordDlg)
#include "TestGetImportPasswordDlg.moc"
