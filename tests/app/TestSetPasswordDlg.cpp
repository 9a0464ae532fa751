/*
 * Drives the set-password dialogs directly and finds their widgets by object name. The tests check
 * labels, field limits and the hint-question list, and that the variant without an old password
 * hides that field. They also check that the strength meter follows the new-password text and that
 * a wrong old password keeps the dialog open. Each test builds its own user and dialog with a
 * default policy. The screenshot test runs only when its environment variable names a folder.
 */
#include "AppTestSupport.h"
#include "app/PasswordStrengthMeter.h"
#include "app/SetPasswordDlg.h"
#include "model/User.h"
#include "platform/AppStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// The dialog's own behaviour without a server: what it shows and what OK does
// before anything is stored.
class TestSetPasswordDlg : public QObject
{
    Q_OBJECT

private slots:
    void textsFieldsAndLimits();
    void withoutOldPasswordHidesTheOldField();
    void strengthFollowsTheNewPassword_data();
    void strengthFollowsTheNewPassword();
    void refusalsKeepTheDialogOpen();
    void screenshot();
};

void TestSetPasswordDlg::textsFieldsAndLimits()
{
    CUserItem user;
    user.SetPassword("old");
    CSetPasswordDlg dialog(&user, CPwdPolicy {});
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Password"));
    // Each label is looked up by object name and compared with its text, including the & that
    // marks its mnemonic.
    const std::pair<const char*, const char*> labels[] = {
        { "oldLabel", "&Old Password:" },         { "newLabel", "&New Password:" },
        { "confirmLabel", "&Confirm Password:" }, { "hintLabel", "Enter &Hint:" },
        { "questionLabel", "Hint &Question:" },   { "answerLabel", "Hint &Answer:" },
    };
    for (const auto& [name, text] : labels)
        QCOMPARE(dialog.findChild<QLabel*>(QLatin1String(name))->text(), QLatin1String(text));
    for (const char* name : { "oldEdit", "newEdit", "confirmEdit" }) {
        auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
        // The old, new and confirm edits all cap input at 32 characters and mask it.
        QCOMPARE(edit->maxLength(), 32);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("answerEdit"))->maxLength(), 16);
    auto* questions = dialog.findChild<QComboBox*>(QStringLiteral("questionCombo"));
    // Seven entries: the prompt at index 0, then six questions, of which only the first and the
    // last are checked.
    QCOMPARE(questions->count(), 7);
    QCOMPARE(questions->itemText(0), QStringLiteral("Select hint question"));
    QCOMPARE(questions->itemText(1), QStringLiteral("What city were you born in?"));
    QCOMPARE(questions->itemText(6), QStringLiteral("What's the name of your first car?"));
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("oldEdit"))->isVisible());
}

void TestSetPasswordDlg::withoutOldPasswordHidesTheOldField()
{
    CUserItem user;
    CSetPasswordNoOldDlg dialog(&user, CPwdPolicy {});
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Password"));
    QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("oldEdit"))->isVisible());
    QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("oldLabel"))->isVisible());
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("newEdit"))->hasFocus()
            || !QApplication::focusWidget()); // offscreen windows may have no focus
}

void TestSetPasswordDlg::strengthFollowsTheNewPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("label");
    // Each row pairs a new password with the label the meter must show; an empty password must
    // show no label at all.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("short") << "abc"
                           << "Short";
    QTest::newRow("strong") << "Tr0ub4dor&3-horse"
                            << "Strong";
}

void TestSetPasswordDlg::strengthFollowsTheNewPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, label);
    CUserItem user;
    CSetPasswordNoOldDlg dialog(&user, CPwdPolicy {});
    dialog.findChild<QLineEdit*>(QStringLiteral("newEdit"))->setText(password);
    auto* meter = dialog.findChild<CPasswordStrengthMeter*>(QStringLiteral("strengthMeter"));
    QVERIFY(meter);
    QCOMPARE(meter->Label(), label);
    // The bar has a width exactly when there is text, so an empty field draws no bar.
    QCOMPARE(meter->BarWidth() > 0, !password.isEmpty());
}

void TestSetPasswordDlg::refusalsKeepTheDialogOpen()
{
    // Records the message requests raised during the test, so their text and icon can be compared.
    ScopedMessages messages;
    CUserItem user;
    user.SetPassword("old");
    CSetPasswordDlg dialog(&user, CPwdPolicy {});
    dialog.show();
    // The old password differs from the stored one only in letter case, so it must be refused with
    // the case-sensitive explanation.
    dialog.findChild<QLineEdit*>(QStringLiteral("oldEdit"))->setText(QStringLiteral("OLD"));
    dialog.findChild<QLineEdit*>(QStringLiteral("newEdit"))->setText(QStringLiteral("new-one"));
    dialog.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("new-one"));
    dialog.accept();
    QCOMPARE(messages->Texts(),
             QStringList { QStringLiteral("Your old password is incorrect. Passwords are case-sensitive.") });
    QCOMPARE(messages->Requests().back().icon, MessageIcon::Error);
    // After the refusal the dialog stays visible and holds no new password.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.NewPassword().empty());
}

void TestSetPasswordDlg::screenshot()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    // Skipped unless the variable is set, so ordinary runs write no files.
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    ApplyApplicationStyle(*qApp);
    CUserItem user;
    user.SetPassword("old");
    CSetPasswordDlg dialog(&user, CPwdPolicy {});
    dialog.findChild<QLineEdit*>(QStringLiteral("newEdit"))->setText(QStringLiteral("Tr0ub4dor&3"));
    dialog.show();
    // Waits for the window to be exposed and then pauses briefly, so the style and the meter are
    // painted before the grab.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/gen-set-password.png")));
}

QTEST_MAIN(TestSetPasswordDlg)
#include "TestSetPasswordDlg.moc"
