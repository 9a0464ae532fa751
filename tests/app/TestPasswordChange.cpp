/*
 * Tests two pieces. CPasswordChange checks what a person typed in the set-password dialog and
 * stores the hint. ResetPassword runs the dialog and writes the new password to both the safe's
 * user table and the server account. One account is created once per run; before every test, init
 * resets its password and change-password right and reloads the user list, so each test starts
 * from the same state whatever the previous one did. Dialogs are answered through WhenModal, set
 * up before ResetPassword opens them; ScopedMessages records the message boxes shown. Results are
 * read back from the table, by signing in to the server, and through CHintStore.
 */
#include "AppTestSupport.h"
#include "app/HintStore.h"
#include "app/PasswordChange.h"
#include "app/SetPasswordDlg.h"
#include "model/User.h"
#include "security/StoredForms.h"
#include "storage/AppPrefs.h"
#include "storage/UserStore.h"

#include <QLineEdit>
#include <cppconn/connection.h>
#include <cppconn/exception.h>

// Lets NewPasswordEntries travel as a QTest data column.
Q_DECLARE_METATYPE(NewPasswordEntries)

namespace {

// Builds one set of dialog entries; the hint and answer default to empty and the question to 0,
// which the rows use for no hint at all.
NewPasswordEntries entries(const QString& oldPassword, const QString& newPassword, const QString& confirm,
                           const QString& hint = {}, int question = 0, const QString& answer = {})
{
    return { oldPassword, newPassword, confirm, hint, question, answer };
}


} // namespace

class TestPasswordChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checks_data();
    void checks();
    void hintIsStoredOrClearedOnClose();
    void withoutOldPasswordTheOldOneIsNotAsked();
    void resetRefusedWithoutTheRight();
    void resetWritesTheSafeAndTheServer_data();
    void resetWritesTheSafeAndTheServer();
    void accountWithoutPasswordGetsTheDialogWithoutOldPassword();
    void cancelChangesNothing();
    void serverRefusalKeepsTheOldPasswordAndHint();

private:
    std::string storedPassword(const std::string& userId);
    void reloadUsers();

    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    std::unique_ptr<TestSafe> m_safe;
    std::string m_paulId;
    // The loaded users; m_paul points to an item in this list and is looked up again by
    // reloadUsers after each load.
    CUserList m_users;
    CUserItem* m_paul = nullptr;
    // The policy handed to CPasswordChange: at least 8 characters and one digit, matching the
    // policy message in checks_data.
    CPwdPolicy m_policy;
    bool m_serverChecksPasswords = false; // the server's own password rules are on
};

void TestPasswordChange::initTestCase()
{
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    // Settings are pointed at the temporary folder, and the policy is filled in, before the server
    // check can end this early.
    UsePrivateSettings(*m_settingsFolder);
    m_policy.minLength = 8;
    m_policy.needsDigit = true;
    if (!TestServer::IsConfigured())
        return;
    // The safe and account exist only with a server; every test asks for the server first, so no
    // test uses m_safe while it is null.
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { "", CPasswordPolicy { 8, 4 } });
    m_paulId = m_safe->AddAccount("paul", "paul-pw-1");
    // The shared sign-in must report 0 before any test runs.
    QCOMPARE(SignInShared("paul", "paul-pw-1", ""), 0);
}

void TestPasswordChange::init()
{
    if (!m_safe)
        return;
    // Tests change the password and the change-password right, so both are put back here and the
    // users reloaded to match.
    m_safe->Safe().SetUserPassword("paul", "paul-pw-1");
    m_safe->Safe().SetPermissions("paul", CPermissionChange { {}, {}, {}, {}, true });
    reloadUsers();
    // Preferences are loaded for the freshly reloaded user object.
    CAppPrefMgr::GetInstance()->LoadPreferences(m_paul);
}

void TestPasswordChange::cleanup()
{
    // std::exchange clears the flag and returns whether the plugin was installed. The plugin is
    // therefore removed only after the test that added it, even if that test stopped partway.
    if (std::exchange(m_serverChecksPasswords, false))
        m_safe->Exec("UNINSTALL SONAME 'simple_password_check'");
    // resetRefusedWithoutTheRight takes the right away on the in-memory user; it is given back
    // here.
    if (m_paul)
        m_paul->SetCanChangePassword(true);
}

void TestPasswordChange::reloadUsers()
{
    // The reloaded list holds new items, so m_paul is found again by id; a missing account fails
    // the test.
    QVERIFY(LoadUsers(m_users));
    m_paul = m_users.FindUserById(m_paulId);
    QVERIFY(m_paul);
}

std::string TestPasswordChange::storedPassword(const std::string& userId)
{
    const auto rows = m_safe->QueryRows("SELECT PASSWORD FROM USERTABLE WHERE USERID = ?", { userId });
    // No row gives an empty string; otherwise the stored column is decrypted so it can be compared
    // with the plain password.
    return rows.empty() ? std::string() : StoredSecretCipher().DecryptText(rows[0][0]);
}

void TestPasswordChange::checks_data()
{
    const QString policy = QStringLiteral("Password must be at least 8 characters in length and at least one "
                                          "numberic character.");
    QTest::addColumn<NewPasswordEntries>("typed");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QString>("message");
    // The two passwords differ only in the case of one letter, so the confirmation is compared
    // case-sensitively.
    QTest::newRow("confirmation differs") << entries("paul-pw-1", "Newpass12", "newpass12") << false
                                          << "Your new password doesn't match the confirm password.";
    // Likewise the old password differs only in case and is refused.
    QTest::newRow("old password wrong") << entries("Paul-pw-1", "Newpass12", "Newpass12") << false
                                        << "Your old password is incorrect. Passwords are case-sensitive.";
    // Both the old password and the confirmation are wrong here and the confirmation message wins,
    // which fixes the order of the checks.
    QTest::newRow("confirmation checked before the old password")
        << entries("wrong", "a", "b") << false << "Your new password doesn't match the confirm password.";
    // A missing digit and a too-short password give the same policy message.
    QTest::newRow("no digit") << entries("paul-pw-1", "abcdefgh", "abcdefgh") << false << policy;
    QTest::newRow("too short") << entries("paul-pw-1", "abc1", "abc1") << false << policy;
    QTest::newRow("follows the policy") << entries("paul-pw-1", "abcdefg1", "abcdefg1") << true << "";
    // An empty new password closes the dialog with no message, even though the policy asks for 8
    // characters.
    QTest::newRow("empty new password passes") << entries("paul-pw-1", "", "") << true << "";
    // Question 2 with no answer, or an answer with question 0, is refused: a hint question and its
    // answer must come together.
    QTest::newRow("question without answer") << entries("paul-pw-1", "abcdefg1", "abcdefg1", "hint", 2, "")
                                             << false << "Select the hint question and answer";
    QTest::newRow("answer without question")
        << entries("paul-pw-1", "abcdefg1", "abcdefg1", "hint", 0, "Smith") << false
        << "Select the hint question and answer";
    // The message names the character that cannot be stored and its code point.
    QTest::newRow("character the safe cannot hold")
        << entries("paul-pw-1", QStringLiteral("abcdefg1\u0394"), QStringLiteral("abcdefg1\u0394")) << false
        << QStringLiteral(
               "The character \"\u0394\" (U+0394) cannot be stored in the safe. Please use another "
               "character.");
}

void TestPasswordChange::checks()
{
    TESSARIN_REQUIRE_SERVER();
    QFETCH(NewPasswordEntries, typed);
    QFETCH(bool, close);
    QFETCH(QString, message);
    CPasswordChange change(m_paul, true, m_policy);
    const CPasswordChange::Decision decision = change.Check(typed);
    QCOMPARE(decision.close, close);
    QCOMPARE(decision.message, message);
    // On close, the password to be stored is exactly what was typed.
    if (close)
        QCOMPARE(QString::fromStdString(change.NewPassword()), typed.newPassword);
}

void TestPasswordChange::hintIsStoredOrClearedOnClose()
{
    TESSARIN_REQUIRE_SERVER();
    CPasswordChange change(m_paul, true, m_policy);
    // A hint with question 3 and an answer is stored so that the hint comes back when asked with
    // that answer.
    QVERIFY(change.Check(entries("paul-pw-1", "abcdefg1", "abcdefg1", "my hint", 3, "Karl")).close);
    const CHintStore hints(m_paul);
    QCOMPARE(hints.GetHintState(), CHintStore::HintWithQuestion);
    QCOMPARE(hints.GetHint("Karl", true), std::string("my hint"));

    // Each closing check rewrites the hint. With question 0 the hint stays but needs no answer;
    // with no hint at all, the stored one is cleared.
    QVERIFY(change.Check(entries("paul-pw-1", "abcdefg1", "abcdefg1", "no question", 0, "")).close);
    QCOMPARE(hints.GetHintState(), CHintStore::HintWithoutQuestion);

    QVERIFY(change.Check(entries("paul-pw-1", "abcdefg1", "abcdefg1")).close);
    QCOMPARE(hints.GetHintState(), CHintStore::NoHint);
}

void TestPasswordChange::withoutOldPasswordTheOldOneIsNotAsked()
{
    TESSARIN_REQUIRE_SERVER();
    CPasswordChange change(m_paul, false, m_policy);
    // With false the old password is not compared, so any text in that field passes.
    QVERIFY(change.Check(entries("anything", "abcdefg1", "abcdefg1")).close);
}

void TestPasswordChange::resetRefusedWithoutTheRight()
{
    TESSARIN_REQUIRE_SERVER();
    ScopedMessages messages;
    m_paul->SetCanChangePassword(false);
    // Without the right, ResetPassword fails and shows a single refusal as a warning.
    QVERIFY(!ResetPassword(m_paul, nullptr));
    QCOMPARE(messages->Texts(),
             QStringList { QStringLiteral("You don't have privilege to change password.") });
    QCOMPARE(messages->Requests().back().icon, MessageIcon::Warning);
}

void TestPasswordChange::resetWritesTheSafeAndTheServer_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("plain") << "Summer2024";
    // Quotes and backslashes must reach the table and the server account unchanged.
    QTest::newRow("with quotes") << "it's 8 o'clock";
    QTest::newRow("with backslash and quote") << "back\\slash'9";
}

void TestPasswordChange::resetWritesTheSafeAndTheServer()
{
    TESSARIN_REQUIRE_SERVER();
    QFETCH(QString, newPassword);
    ScopedMessages messages;
    bool withOld = false;
    WhenModal<CSetPasswordDlg>([&](CSetPasswordDlg* dialog) {
        // The old-password field must be visible for an account that has a password; this is read
        // before the field is filled in.
        withOld = dialog->findChild<QLineEdit*>(QStringLiteral("oldEdit"))->isVisible();
        dialog->findChild<QLineEdit*>(QStringLiteral("oldEdit"))->setText(QStringLiteral("paul-pw-1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("newEdit"))->setText(newPassword);
        dialog->findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(newPassword);
        dialog->accept();
    });
    QVERIFY(ResetPassword(m_paul, nullptr));
    QVERIFY(withOld);
    // A successful reset shows no message at all.
    QVERIFY(messages->Texts().isEmpty());
    const std::string expected = newPassword.toStdString();
    // The new password is checked in three places, the user object, the table and a sign-in to the
    // server; the old password must no longer sign in.
    QCOMPARE(m_paul->GetPassword(), expected);
    QCOMPARE(storedPassword(m_paulId), expected);
    QVERIFY(TestServer::CanSignIn("paul", expected));
    QVERIFY(!TestServer::CanSignIn("paul", "paul-pw-1"));
}

void TestPasswordChange::accountWithoutPasswordGetsTheDialogWithoutOldPassword()
{
    TESSARIN_REQUIRE_SERVER();
    // Writing an empty string straight to the column gives an account without a password; the
    // users are reloaded so the object sees it.
    m_safe->Exec("UPDATE USERTABLE SET PASSWORD = '' WHERE USERID = '" + m_paulId + "'");
    reloadUsers();
    QVERIFY(m_paul->GetPassword().empty());
    ScopedMessages messages;
    bool noOld = false;
    WhenModal<CSetPasswordDlg>([&](CSetPasswordDlg* dialog) {
        // For such an account the dialog must be the no-old-password kind, with the old field
        // hidden.
        noOld = qobject_cast<CSetPasswordNoOldDlg*>(dialog)
            && !dialog->findChild<QLineEdit*>(QStringLiteral("oldEdit"))->isVisible();
        dialog->findChild<QLineEdit*>(QStringLiteral("newEdit"))->setText(QStringLiteral("Fresh-pass9"));
        dialog->findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("Fresh-pass9"));
        dialog->accept();
    });
    QVERIFY(ResetPassword(m_paul, nullptr));
    QVERIFY(noOld);
    QCOMPARE(storedPassword(m_paulId), std::string("Fresh-pass9"));
    QVERIFY(TestServer::CanSignIn("paul", "Fresh-pass9"));
}

void TestPasswordChange::cancelChangesNothing()
{
    TESSARIN_REQUIRE_SERVER();
    // Rejecting the dialog makes ResetPassword return false and leaves both the table and the
    // server on the old password.
    WhenModal<CSetPasswordDlg>([](CSetPasswordDlg* dialog) { dialog->reject(); });
    QVERIFY(!ResetPassword(m_paul, nullptr));
    QCOMPARE(storedPassword(m_paulId), std::string("paul-pw-1"));
    QVERIFY(TestServer::CanSignIn("paul", "paul-pw-1"));
}

void TestPasswordChange::serverRefusalKeepsTheOldPasswordAndHint()
{
    TESSARIN_REQUIRE_SERVER();
    const CHintStore hints(m_paul);
    // A hint without a question is stored first so that its survival can be checked.
    QVERIFY(hints.SetHint(0, "", "the old hint"));
    // The server's own rules are stricter than the safe's policy: it refuses
    // a password without capitals and signs, which the safe accepts.
    m_serverChecksPasswords = true;
    // The flag is set before the install, so cleanup removes the plugin even if a later check
    // fails.
    m_safe->Exec("INSTALL SONAME 'simple_password_check'");
    ScopedMessages messages;
    WhenModal<CSetPasswordDlg>([](CSetPasswordDlg* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("oldEdit"))->setText(QStringLiteral("paul-pw-1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("newEdit"))->setText(QStringLiteral("abcdefg1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("abcdefg1"));
        dialog->findChild<QLineEdit*>(QStringLiteral("hintEdit"))->setText(QStringLiteral("the new hint"));
        dialog->accept();
    });
    QVERIFY(!ResetPassword(m_paul, nullptr));
    // The server's refusal is shown as exactly one error message.
    QCOMPARE(messages->Texts().size(), 1);
    QCOMPARE(messages->Requests().back().icon, MessageIcon::Error);
    // Nothing was written: the object, the table and the server all still hold the old password.
    QCOMPARE(m_paul->GetPassword(), std::string("paul-pw-1"));
    QCOMPARE(storedPassword(m_paulId), std::string("paul-pw-1"));
    QVERIFY(TestServer::CanSignIn("paul", "paul-pw-1"));
    QVERIFY(!TestServer::CanSignIn("paul", "abcdefg1"));
    // The hint is still the one of the password in force.
    QCOMPARE(hints.GetHintState(), CHintStore::HintWithoutQuestion);
    // kBlankQueryKey with false reads a hint that was stored without a question.
    QCOMPARE(hints.GetHint(CHintStore::kBlankQueryKey, false), std::string("the old hint"));
}

QTEST_MAIN(TestPasswordChange)
#include "TestPasswordChange.moc"
