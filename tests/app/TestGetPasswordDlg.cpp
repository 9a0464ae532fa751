/*
 * Drives CGetPasswordDlg through its child widgets, which are found by object name. A test safe
 * holds two accounts, mara and nils, with mara signed in. initTestCase builds the safe once. init
 * resets the attempt counts and hint columns of every APPPREFTABLE row and reloads mara's
 * preferences, so each test starts with zero failures and no hint. Tests read outcomes from
 * result(), stored values by SQL through m_safe, and raised message boxes through ScopedMessages'
 * Texts() and Requests(). Without a configured server m_safe stays null, and init starts with
 * TESSARIN_REQUIRE_SERVER before touching it.
 */
#include "AppTestSupport.h"
#include "app/GetPasswordDlg.h"
#include "app/HintDlg.h"
#include "app/HintStore.h"
#include "model/User.h"
#include "storage/AppPrefs.h"
#include "storage/UserStore.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestGetPasswordDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensWithTheSignedInAccountAndItsTexts();
    void promptDependsOnTheNumberOfAccounts();
    void labelShowsWhenFiveOrMoreFailuresAreStored();
    void fifthSixthAndTenthWrongPassword();
    void rightPasswordCloses();
    void characterTheSafeCannotHoldIsWrong();
    void onlyTheSignedInAccountIsOffered();
    void hintButton_data();
    void hintButton();
    void hintQuestionAnsweredWronglyThenRightly();

private:
    // These lookups return null if no child has the given name. The tests dereference the result
    // directly.
    QLineEdit* password(CGetPasswordDlg& dialog)
    {
        return dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    }
    QLabel* label(CGetPasswordDlg& dialog, const char* name)
    {
        return dialog.findChild<QLabel*>(QLatin1String(name));
    }
    QPushButton* button(CGetPasswordDlg& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }
    // Follows the same path a user takes: fill in the field, then click OK.
    void tryPassword(CGetPasswordDlg& dialog, const QString& text)
    {
        password(dialog)->setText(text);
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
    }

    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    std::unique_ptr<TestSafe> m_safe;
    // Ids returned by AddAccount, used in the WHERE clauses of the SQL checks.
    std::string m_maraId, m_nilsId;
    // m_mara and m_nils point into m_users, which lives as long as the test object.
    CUserList m_users;
    CUserItem* m_mara = nullptr;
    CUserItem* m_nils = nullptr;
};

void TestGetPasswordDlg::initTestCase()
{
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    UsePrivateSettings(*m_settingsFolder);
    if (!TestServer::IsConfigured())
        return;
    // The safe's key "k" must match the key passed to SignInShared below.
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { "k", {} });
    m_maraId = m_safe->AddAccount("mara", "Mara-Pass1");
    m_nilsId = m_safe->AddAccount("nils", "nils-pw");
    // SignInShared must return 0 before the users are loaded.
    QCOMPARE(SignInShared("mara", "Mara-Pass1", "k"), 0);
    QVERIFY(LoadUsers(m_users));
    m_mara = m_users.FindUserById(m_maraId);
    m_nils = m_users.FindUserById(m_nilsId);
    QVERIFY(m_mara && m_nils);
}

void TestGetPasswordDlg::init()
{
    TESSARIN_REQUIRE_SERVER();
    // There is no WHERE clause, so nils is reset too. This undoes the count of 8 that
    // onlyTheSignedInAccountIsOffered stores for nils.
    m_safe->Exec(
        "UPDATE APPPREFTABLE SET LOGINATTEMPTCOUNT = 0, HINTQNO = 0, HINTQANSWER = '', HINTQUESTION = ''");
    // Reloads mara's preferences after the direct SQL change, so the preference manager holds the
    // reset values.
    CAppPrefMgr::GetInstance()->LoadPreferences(m_mara);
}

void TestGetPasswordDlg::opensWithTheSignedInAccountAndItsTexts()
{
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter Password"));
    auto* users = dialog.findChild<QComboBox*>(QStringLiteral("userCombo"));
    QCOMPARE(users->currentText(), QStringLiteral("mara"));
    QCOMPARE(dialog.SelectedUser(), m_mara);
    QCOMPARE(label(dialog, "userLabel")->text(), QStringLiteral("User:"));
    QCOMPARE(label(dialog, "passwordLabel")->text(), QStringLiteral("&Password:"));
    QCOMPARE(label(dialog, "caseLabel")->text(), QStringLiteral("(Password is case sensitive)"));
    QCOMPARE(button(dialog, "okButton")->text(), QStringLiteral("OK"));
    QCOMPARE(button(dialog, "quitButton")->text(), QStringLiteral("Quit"));
    QCOMPARE(button(dialog, "hintButton")->text(), QStringLiteral("Hint"));
    QCOMPARE(password(dialog)->maxLength(), 32);
    QCOMPARE(password(dialog)->echoMode(), QLineEdit::Password);
    // With no failures stored, the attempts label is hidden, yet its font is already set.
    QVERIFY(!label(dialog, "attemptsLabel")->isVisible());
    QCOMPARE(label(dialog, "attemptsLabel")->font().family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(label(dialog, "attemptsLabel")->font().pointSize(), 10);
}

void TestGetPasswordDlg::promptDependsOnTheNumberOfAccounts()
{
    CGetPasswordDlg several(m_users, m_mara);
    QCOMPARE(label(several, "promptLabel")->text(),
             QStringLiteral("Please enter the password for this user."));
    // A list holding only mara is built by hand to get the shorter single-account prompt.
    CUserList one;
    auto only = std::make_unique<CUserItem>();
    only->SetUserId(m_maraId);
    only->SetUserName("mara");
    CUserItem* onlyUser = one.InsertSorted(std::move(only));
    CGetPasswordDlg single(one, onlyUser);
    QCOMPARE(label(single, "promptLabel")->text(), QStringLiteral("Please enter the password."));
}

void TestGetPasswordDlg::labelShowsWhenFiveOrMoreFailuresAreStored()
{
    // Seven stored failures leave 10 - 7 = 3. Since 7 is at least 5, the label shows as soon as
    // the dialog opens.
    CAppPrefMgr::GetInstance()->SetLoginAttemptCount(m_mara, 7);
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    QVERIFY(label(dialog, "attemptsLabel")->isVisible());
    QCOMPARE(label(dialog, "attemptsLabel")->text(), QStringLiteral("3 Attempts Left."));
}

void TestGetPasswordDlg::fifthSixthAndTenthWrongPassword()
{
    ScopedMessages messages;
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    const QString wrong = QStringLiteral("That is not the correct password.");
    // The password differs only in case, so it is wrong. Four failures stay below the threshold of
    // five, so the label stays hidden.
    for (int attempt = 1; attempt <= 4; ++attempt)
        tryPassword(dialog, QStringLiteral("mara-pass1"));
    QVERIFY(!label(dialog, "attemptsLabel")->isVisible());
    // After a rejection the whole entry is selected, so the next typing replaces it.
    QCOMPARE(password(dialog)->selectedText(), QStringLiteral("mara-pass1"));

    messages->Clear();
    tryPassword(dialog, QStringLiteral("guess 5"));
    // The fifth failure leaves 10 - 5 = 5. The dialog raises an extra warning message and shows
    // the label.
    QCOMPARE(messages->Texts(), (QStringList { wrong, QStringLiteral("Only 5 attempts left...!!!") }));
    QVERIFY(label(dialog, "attemptsLabel")->isVisible());
    QCOMPARE(label(dialog, "attemptsLabel")->text(), QStringLiteral("5 Attempts Left."));

    messages->Clear();
    tryPassword(dialog, QStringLiteral("guess 6"));
    // From the sixth failure on, only the plain message is raised, and the label counts down.
    QCOMPARE(messages->Texts(), QStringList { wrong });
    QCOMPARE(label(dialog, "attemptsLabel")->text(), QStringLiteral("4 Attempts Left."));

    for (int attempt = 7; attempt <= 9; ++attempt)
        tryPassword(dialog, QStringLiteral("guess"));
    QCOMPARE(label(dialog, "attemptsLabel")->text(), QStringLiteral("1 Attempts Left."));
    messages->Clear();
    tryPassword(dialog, QStringLiteral("guess 10"));
    // The tenth failure raises one message captioned User Locked. It also sets the stored count
    // back to 0 rather than leaving it at 10.
    QCOMPARE(messages->Requests().size(), size_t(1));
    QCOMPARE(messages->Requests()[0].caption, QStringLiteral("User Locked"));
    QVERIFY(dialog.IsLockedOut());
    QVERIFY(!button(dialog, "okButton")->isEnabled());
    QCOMPARE(label(dialog, "attemptsLabel")->text(), QStringLiteral("You have reached Attempt Limit."));
    QCOMPARE(m_safe->QueryInt("SELECT LOGINATTEMPTCOUNT FROM APPPREFTABLE WHERE USERID = '" + m_maraId + "'"),
             0);

    // From now on the right password does not help: only Quit closes the dialog.
    password(dialog)->setText(QStringLiteral("Mara-Pass1"));
    // Return, a direct accept() and the disabled OK button all fail to close the dialog once it is
    // locked out.
    QTest::keyClick(password(dialog), Qt::Key_Return);
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(!button(dialog, "okButton")->isEnabled());
    QTest::mouseClick(button(dialog, "quitButton"), Qt::LeftButton);
    // Quit rejects the dialog, and that is the only way out after lock-out.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestGetPasswordDlg::rightPasswordCloses()
{
    ScopedMessages messages;
    // A stored count of 3 does not block the right password. Acceptance resets the count to 0 and
    // writes one Log on succeeded row.
    CAppPrefMgr::GetInstance()->SetLoginAttemptCount(m_mara, 3);
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    tryPassword(dialog, QStringLiteral("Mara-Pass1"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(messages->Texts().isEmpty());
    QCOMPARE(m_safe->QueryInt("SELECT LOGINATTEMPTCOUNT FROM APPPREFTABLE WHERE USERID = '" + m_maraId + "'"),
             0);
    QCOMPARE(
        m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Log on' AND ACTION = 'Log on "
                         "succeeded' AND USERNAME = 'mara'"),
        int64_t(1));
}

// Such a character must not pass for some stand-in byte that a stored password
// might hold.
void TestGetPasswordDlg::characterTheSafeCannotHoldIsWrong()
{
    // nils's item is shared with later tests, so its password is saved here and restored at the
    // end.
    const std::string kept = m_nils->GetPassword();
    QVERIFY(m_nils->SetPassword("\x7f"));
    ScopedMessages messages;
    CGetPasswordDlg dialog(m_users, m_nils);
    dialog.show();
    tryPassword(dialog, QString(QChar(0x3A9))); // Greek capital omega
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(messages->Texts(), QStringList({ "That is not the correct password." }));
    QVERIFY(m_nils->SetPassword(kept));
}

// The session goes on as the signed-in account after the unlock, so a
// colleague's own password must not open it: no other account is offered.
void TestGetPasswordDlg::onlyTheSignedInAccountIsOffered()
{
    // nils gets 8 failures, which would show the label if nils's count were read. The label stays
    // hidden because only mara's count applies.
    m_safe->Exec("UPDATE APPPREFTABLE SET LOGINATTEMPTCOUNT = 8 WHERE USERID = '" + m_nilsId + "'");
    ScopedMessages messages;
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    auto* users = dialog.findChild<QComboBox*>(QStringLiteral("userCombo"));
    QCOMPARE(users->count(), 1);
    QCOMPARE(users->currentText(), QStringLiteral("mara"));
    // The combo holds mara alone and is disabled, so the account cannot be switched.
    QVERIFY(!users->isEnabled());
    QVERIFY(!label(dialog, "attemptsLabel")->isVisible());
    tryPassword(dialog, QStringLiteral("nils-pw"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(messages->Texts(), QStringList({ "That is not the correct password." }));
    // nils's correct password is a wrong one for mara, so her count goes from 0 to 1.
    QCOMPARE(m_safe->QueryInt("SELECT LOGINATTEMPTCOUNT FROM APPPREFTABLE WHERE USERID = '" + m_maraId + "'"),
             1);
}

void TestGetPasswordDlg::hintButton_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    // A question of -1 stores no hint at all. Question 0 stores a hint without a question, which
    // the Hint button shows as plain text with an empty caption.
    QTest::newRow("no hint") << -1 << ""
                             << "You have not set any hint."
                             << "No Hint Set";
    QTest::newRow("hint without question") << 0 << "starts with M, ends with 1"
                                           << "starts with M, ends with 1"
                                           << "";
}

void TestGetPasswordDlg::hintButton()
{
    QFETCH(int, question);
    QFETCH(QString, hint);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    if (question >= 0)
        QVERIFY(CHintStore(m_mara).SetHint(question, "", hint.toStdString()));
    ScopedMessages messages;
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    QTest::mouseClick(button(dialog, "hintButton"), Qt::LeftButton);
    QCOMPARE(messages->Texts(), QStringList { message });
    QCOMPARE(messages->Requests().back().caption, caption);
    // Showing the hint does not close the password dialog.
    QVERIFY(dialog.isVisible());
}

void TestGetPasswordDlg::hintQuestionAnsweredWronglyThenRightly()
{
    QVERIFY(CHintStore(m_mara).SetHint(6, "Beetle", "car + year of birth"));
    ScopedMessages messages;
    CGetPasswordDlg dialog(m_users, m_mara);
    dialog.show();
    QString question;
    bool stayedOpenAfterWrongAnswer = false;
    // The callback is set up before the click, so it can act on CHintDlg while that dialog is open
    // modally.
    WhenModal<CHintDlg>([&](CHintDlg* hintDialog) {
        question = hintDialog->findChild<QLabel*>(QStringLiteral("questionLabel"))->text();
        QCOMPARE(hintDialog->windowTitle(), QStringLiteral("Hint Question"));
        auto* answer = hintDialog->findChild<QLineEdit*>(QStringLiteral("answerEdit"));
        QCOMPARE(answer->maxLength(), 16);
        // An empty answer and a lower-case answer each raise the incorrect message and leave the
        // dialog open. Only the exact "Beetle" releases the hint text.
        hintDialog->accept(); // no answer
        answer->setText(QStringLiteral("beetle"));
        hintDialog->accept();
        stayedOpenAfterWrongAnswer = hintDialog->isVisible();
        answer->setText(QStringLiteral("Beetle"));
        hintDialog->accept();
    });
    QTest::mouseClick(button(dialog, "hintButton"), Qt::LeftButton);
    QCOMPARE(question, QStringLiteral("What's the name of your first car?"));
    QVERIFY(stayedOpenAfterWrongAnswer);
    // The messages come in order: one for each wrong answer, then the hint itself.
    QCOMPARE(messages->Texts(),
             (QStringList { QStringLiteral("Hint Challenge Answer is incorrect."),
                            QStringLiteral("Hint Challenge Answer is incorrect."),
                            QStringLiteral("car + year of birth") }));
}

QTEST_MAIN(TestGetPasswordDlg)
#include "TestGetPasswordDlg.moc"
