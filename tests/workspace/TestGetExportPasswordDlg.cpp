/*
 * Checks the Set Password dialog used for export files: its label texts, its two masked
 * 32-character fields with focus on the first, and the checks that run when Return triggers OK.
 * ScopedMessages captures message boxes, so each row can compare the single refusal text or
 * require that none appears. The rows fix the order of the checks: a confirmation mismatch first,
 * then fewer than two characters or fewer than two distinct ones, then characters outside
 * Windows-1252. An empty password with an empty confirmation is accepted, and a refused entry
 * keeps the dialog open with the password selected.
 */
#include "../app/AppTestSupport.h"
#include "platform/AppStyle.h"
#include "workspace/GetExportPasswordDlg.h"

#include <QLabel>
#include <QLineEdit>

class TestGetExportPasswordDlg : public QObject
{
    Q_OBJECT

private slots:
    void textsAndFields();
    void ok_data();
    void ok();
    void cancelKeepsNoPassword();
    void screenshot();

private:
    // Callers pass passwordEdit or confirmEdit, and the name must match an existing child.
    static QLineEdit* edit(CGetExportPasswordDlg& dialog, const char* name)
    {
        return dialog.findChild<QLineEdit*>(QLatin1String(name));
    }
};

void TestGetExportPasswordDlg::textsAndFields()
{
    CGetExportPasswordDlg dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Password"));
    const std::pair<const char*, const char*> labels[] = {
        { "promptLabel", "Enter a password (optional) for this vID file." },
        { "passwordLabel", "&Password:" },
        { "confirmLabel", "&Confirm:" },
        { "caseLabel", "(Password is case sensitive)" },
    };
    // Texts are compared exactly, including the & that marks each label's shortcut.
    for (const auto& [name, text] : labels)
        QCOMPARE(dialog.findChild<QLabel*>(QLatin1String(name))->text(), QLatin1String(text));
    // Both fields cap input at 32 characters and mask it.
    for (const char* name : { "passwordEdit", "confirmEdit" }) {
        QCOMPARE(edit(dialog, name)->maxLength(), 32);
        QCOMPARE(edit(dialog, name)->echoMode(), QLineEdit::Password);
    }
    QCOMPARE(dialog.focusWidget(), edit(dialog, "passwordEdit"));
}

void TestGetExportPasswordDlg::ok_data()
{
    const QString differ = QStringLiteral("Your new password doesn't match the confirm password.");
    const QString simple
        = QStringLiteral("Passwords must be at least 2 characters and have at least two unique characters.");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message"); // empty: accepted

    // Empty matching empty passes, so the password is optional. Case counts, so aA has two
    // distinct characters, and a blank counts as one.
    QTest::newRow("no password") << ""
                                 << "" << QString();
    QTest::newRow("two characters") << "ab"
                                    << "ab" << QString();
    QTest::newRow("case makes two") << "aA"
                                    << "aA" << QString();
    QTest::newRow("blanks count") << " a"
                                  << " a" << QString();
    QTest::newRow("Windows-1252 letters")
        << QStringLiteral("\u00E9\u20AC") << QStringLiteral("\u00E9\u20AC") << QString();
    QTest::newRow("differ") << "secret"
                            << "secrex" << differ;
    QTest::newRow("differ in case") << "Secret"
                                    << "secret" << differ;
    QTest::newRow("confirmation missing") << "secret"
                                          << "" << differ;
    QTest::newRow("only confirmation") << ""
                                       << "secret" << differ;
    // a against b is also too short, but the mismatch message wins, so equality is checked first.
    QTest::newRow("differing beats too short") << "a"
                                               << "b" << differ;
    QTest::newRow("one character") << "a"
                                   << "a" << simple;
    QTest::newRow("one character repeated") << "zzzzzz"
                                            << "zzzzzz" << simple;
    // U+03A9 twice is both too simple and outside Windows-1252, and the simplicity message wins.
    QTest::newRow("too simple beats the character check")
        << QStringLiteral("\u03A9\u03A9") << QStringLiteral("\u03A9\u03A9") << simple;
    QTest::newRow("not Windows-1252")
        << QStringLiteral("pass\u03A9") << QStringLiteral("pass\u03A9")
        << QStringLiteral(
               "The character \"\u03A9\" (U+03A9) cannot be stored in the safe. Please use another "
               "character.");
}

void TestGetExportPasswordDlg::ok()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    ScopedMessages messages;
    CGetExportPasswordDlg dialog;
    dialog.show();
    edit(dialog, "passwordEdit")->setText(password);
    edit(dialog, "confirmEdit")->setText(confirmation);
    // Return goes to the confirm field, so the default button fires as it does when a user types
    // there.
    edit(dialog, "confirmEdit")->setFocus();
    QTest::keyClick(edit(dialog, "confirmEdit"), Qt::Key_Return);
    if (message.isEmpty()) {
        // On acceptance no message appears and Password() returns exactly what was typed.
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Password(), password);
        return;
    }
    QCOMPARE(messages->Texts(), QStringList { message });
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // After a refusal, focus returns to the first field with its whole text selected for retyping.
    QCOMPARE(dialog.focusWidget(), edit(dialog, "passwordEdit"));
    QCOMPARE(edit(dialog, "passwordEdit")->selectedText(), password);
}

void TestGetExportPasswordDlg::cancelKeepsNoPassword()
{
    ScopedMessages messages;
    CGetExportPasswordDlg dialog;
    // WhenModal runs this once exec shows the dialog. Escape must close it as rejected, and the
    // single character, which OK would refuse as too simple, raises no message.
    WhenModal<CGetExportPasswordDlg>([](CGetExportPasswordDlg* shown) {
        edit(*shown, "passwordEdit")->setText(QStringLiteral("a"));
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(messages->Texts().isEmpty());
}

void TestGetExportPasswordDlg::screenshot()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    ApplyApplicationStyle(*qApp);
    CGetExportPasswordDlg dialog;
    edit(dialog, "passwordEdit")->setText(QStringLiteral("Tr0ub4dor"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/GetExportPasswordDlg.png")));
}

QTEST_MAIN(TestGetExportPasswordDlg)
#include "TestGetExportPasswordDlg.moc"
