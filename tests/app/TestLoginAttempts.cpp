/*
 * Tests CLoginAttempts. It covers the static attempts-left rules, and Submit's counting of wrong
 * passwords up to lock-out on the tenth. It also checks that counts are kept per account in
 * APPPREFTABLE and mirrored in CAppPrefMgr, that each try writes an EVENTLOGGERTABLE row, and how
 * WipeLocalFolder deletes an account's local files. init zeroes every count, empties the event log
 * and reloads lena's preferences before each test. storedCount and logRows read the tables
 * directly, so the tests check what was persisted and not only what CLoginAttempts returns.
 */
#include "AppTestSupport.h"
#include "app/LoginAttempts.h"
#include "model/User.h"
#include "storage/AppPrefs.h"
#include "storage/UserStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

class TestLoginAttempts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void attemptsLeftLabel_data();
    void attemptsLeftLabel();
    void wrongPasswordsCountWarnAndLockOut();
    void rightPasswordResetsTheCountAndLogsOn();
    void countsAreKeptPerAccount();
    void wipeRemovesExactlyTheAccountsFilesAndTwoFolders();
    void wipeRemovesALinkNotWhatItPointsTo();

private:
    int storedCount(const std::string& userId);
    int64_t logRows(const std::string& action, const std::string& user);
    static void touch(const QString& path);

    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    std::unique_ptr<TestSafe> m_safe;
    std::string m_lenaId, m_ottoId;
    CUserList m_users;
    CUserItem* m_lena = nullptr;
    CUserItem* m_otto = nullptr;
};

void TestLoginAttempts::initTestCase()
{
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    UsePrivateSettings(*m_settingsFolder);
    if (!TestServer::IsConfigured())
        return;
    m_safe = std::make_unique<TestSafe>();
    m_lenaId = m_safe->AddAccount("lena", "lena-pw");
    m_ottoId = m_safe->AddAccount("otto", "otto-pw");
    QCOMPARE(SignInShared("lena", "lena-pw", ""), 0);
    QVERIFY(LoadUsers(m_users));
    m_lena = m_users.FindUserById(m_lenaId);
    m_otto = m_users.FindUserById(m_ottoId);
    QVERIFY(m_lena && m_otto);
}

void TestLoginAttempts::init()
{
    // m_safe is null without a configured server. The static label tests still run, while the
    // others skip through TESSARIN_REQUIRE_SERVER.
    if (!m_safe)
        return;
    m_safe->Exec("UPDATE APPPREFTABLE SET LOGINATTEMPTCOUNT = 0");
    m_safe->Exec("DELETE FROM EVENTLOGGERTABLE");
    CAppPrefMgr::GetInstance()->LoadPreferences(m_lena);
}

int TestLoginAttempts::storedCount(const std::string& userId)
{
    return int(
        m_safe->QueryInt("SELECT LOGINATTEMPTCOUNT FROM APPPREFTABLE WHERE USERID = '" + userId + "'"));
}

int64_t TestLoginAttempts::logRows(const std::string& action, const std::string& user)
{
    // DESCRIPTION = '' is part of the match, so rows that carry any description are not counted.
    return m_safe->QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE WHERE NAME = 'Log on' AND ACTION = '"
                            + action + "' AND USERNAME = '" + user + "' AND DESCRIPTION = ''");
}

void TestLoginAttempts::touch(const QString& path)
{
    // Creates the parent folders first, so nested paths such as Files/a/b.tfa can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

void TestLoginAttempts::attemptsLeftLabel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    // The text is always 10 - count. The label shows only for counts 5 to 9, so at 10 it is hidden
    // even though the text reads 0.
    QTest::newRow("0") << 0 << false << "10 Attempts Left.";
    QTest::newRow("4") << 4 << false << "6 Attempts Left.";
    QTest::newRow("5") << 5 << true << "5 Attempts Left.";
    QTest::newRow("9") << 9 << true << "1 Attempts Left.";
    QTest::newRow("10") << 10 << false << "0 Attempts Left.";
}

void TestLoginAttempts::attemptsLeftLabel()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QCOMPARE(CLoginAttempts::ShowsAttemptsLeft(count), shown);
    QCOMPARE(CLoginAttempts::AttemptsLeftText(count), text);
}

void TestLoginAttempts::wrongPasswordsCountWarnAndLockOut()
{
    TESSARIN_REQUIRE_SERVER();
    ScopedMessages messages;
    const CLoginAttempts attempts(m_lena);
    const QString wrong = QStringLiteral("That is not the correct password.");
    for (int attempt = 1; attempt <= 9; ++attempt) {
        messages->Clear();
        // "Lena-pw" differs from the real password only in case. Each call raises the count by
        // one, both in the table and in CAppPrefMgr, and the extra warning appears only on the
        // fifth.
        const auto result = attempts.Submit(m_lena, "Lena-pw", nullptr);
        QCOMPARE(result.outcome, CLoginAttempts::Outcome::Rejected);
        QCOMPARE(result.count, attempt);
        QCOMPARE(storedCount(m_lenaId), attempt);
        QCOMPARE(CAppPrefMgr::GetInstance()->GetLoginAttemptCount(), attempt);
        const QStringList expected = attempt == 5
            ? QStringList { wrong, QStringLiteral("Only 5 attempts left...!!!") }
            : QStringList { wrong };
        QCOMPARE(messages->Texts(), expected);
    }
    messages->Clear();
    // The tenth submission locks out even with an empty password. The count returns to 0, and ten
    // Log on Failed rows remain.
    const auto locked = attempts.Submit(m_lena, "", nullptr);
    QCOMPARE(locked.outcome, CLoginAttempts::Outcome::LockedOut);
    QCOMPARE(messages->Texts(),
             QStringList { QStringLiteral("Since you have entered an incorrect password 10 "
                                          "times.\nQuit Tessarin Enterprise, and try to login "
                                          "again.\n") });
    QCOMPARE(messages->Requests().back().caption, QStringLiteral("User Locked"));
    QCOMPARE(storedCount(m_lenaId), 0);
    QCOMPARE(CAppPrefMgr::GetInstance()->GetLoginAttemptCount(), 0);
    QCOMPARE(logRows("Log on Failed", "lena"), 10);
    QCOMPARE(logRows("Log on succeeded", "lena"), 0);
}

void TestLoginAttempts::rightPasswordResetsTheCountAndLogsOn()
{
    TESSARIN_REQUIRE_SERVER();
    ScopedMessages messages;
    const CLoginAttempts attempts(m_lena);
    attempts.Submit(m_lena, "wrong", nullptr);
    attempts.Submit(m_lena, "wrong", nullptr);
    QCOMPARE(storedCount(m_lenaId), 2);
    messages->Clear();
    // Two failures followed by the right password: the count resets to 0, and the two failure rows
    // stay in the log.
    const auto result = attempts.Submit(m_lena, "lena-pw", nullptr);
    QCOMPARE(result.outcome, CLoginAttempts::Outcome::Accepted);
    QVERIFY(messages->Texts().isEmpty());
    QCOMPARE(storedCount(m_lenaId), 0);
    QCOMPARE(attempts.CountFor(m_lena), 0);
    QCOMPARE(logRows("Log on succeeded", "lena"), 1);
    QCOMPARE(logRows("Log on Failed", "lena"), 2);
}

void TestLoginAttempts::countsAreKeptPerAccount()
{
    TESSARIN_REQUIRE_SERVER();
    ScopedMessages messages;
    m_safe->Exec("UPDATE APPPREFTABLE SET LOGINATTEMPTCOUNT = 6 WHERE USERID = '" + m_ottoId + "'");
    // lena's count is stored negative to check that it reads as 0. otto's 6 is read separately,
    // and lena's password given for otto raises only otto's count, to 7.
    m_safe->Exec("UPDATE APPPREFTABLE SET LOGINATTEMPTCOUNT = -4 WHERE USERID = '" + m_lenaId + "'");
    // Reload so CAppPrefMgr picks up the values just written by SQL.
    CAppPrefMgr::GetInstance()->LoadPreferences(m_lena);
    const CLoginAttempts attempts(m_lena);
    QCOMPARE(attempts.CountFor(m_lena), 0); // a negative count reads as 0
    QCOMPARE(attempts.CountFor(m_otto), 6);
    QCOMPARE(attempts.Submit(m_otto, "lena-pw", nullptr).count, 7);
    QCOMPARE(storedCount(m_ottoId), 7);
    QCOMPARE(attempts.CountFor(m_lena), 0);
    QCOMPARE(logRows("Log on Failed", "otto"), 1);
    QCOMPARE(attempts.Submit(m_otto, "otto-pw", nullptr).outcome, CLoginAttempts::Outcome::Accepted);
    QCOMPARE(storedCount(m_ottoId), 0);
}

void TestLoginAttempts::wipeRemovesExactlyTheAccountsFilesAndTwoFolders()
{
    TESSARIN_REQUIRE_SERVER();
    const QString folder = CAppPrefMgr::GetUserFolder(m_lena);
    QVERIFY(!folder.isEmpty());
    const QString other = CAppPrefMgr::GetUserFolder(m_otto);
    const QString app = CAppPrefMgr::GetAppFolder();
    // Files are placed in lena's folder, in otto's folder and in the app folder, so the test shows
    // exactly which ones the wipe reaches.
    for (const QString& file :
         { folder + "/notes.txt", folder + "/.hidden", folder + "/Files/a/b.tfa", folder + "/Icons/1.png",
           folder + "/Backup/keep.vid", other + "/otto.txt", app + "/shared.txt" })
        touch(file);

    CLoginAttempts::WipeLocalFolder(m_lena);

    // lena's folder itself remains, and so does Backup. Plain and hidden files go, along with the
    // Files and Icons trees, while otto's and the shared file are untouched.
    QVERIFY(QDir(folder).exists());
    QVERIFY(!QFile::exists(folder + "/notes.txt"));
    QVERIFY(!QFile::exists(folder + "/.hidden"));
    QVERIFY(!QDir(folder + "/Files").exists());
    QVERIFY(!QDir(folder + "/Icons").exists());
    QVERIFY(QFile::exists(folder + "/Backup/keep.vid"));
    QVERIFY(QFile::exists(other + "/otto.txt"));
    QVERIFY(QFile::exists(app + "/shared.txt"));
}

void TestLoginAttempts::wipeRemovesALinkNotWhatItPointsTo()
{
    TESSARIN_REQUIRE_SERVER();
    QTemporaryDir outside;
    touch(outside.filePath(QStringLiteral("precious.txt")));
    const QString folder = CAppPrefMgr::GetUserFolder(m_lena);
    QDir(folder + "/Files").removeRecursively();
    QDir().mkpath(folder);
    // Files is replaced by a link to a folder outside. The wipe must remove the link and leave the
    // file it points to.
    QVERIFY(QFile::link(outside.path(), folder + "/Files"));
    CLoginAttempts::WipeLocalFolder(m_lena);
    QVERIFY(!QFileInfo(folder + "/Files").isSymLink());
    QVERIFY(QFile::exists(outside.filePath(QStringLiteral("precious.txt"))));
}

QTEST_GUILESS_MAIN(TestLoginAttempts)
#include "TestLoginAttempts.moc"
