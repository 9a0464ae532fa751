/*
 * Tests how CHintStore stores an account's password hint in APPPREFTABLE: a question number, an
 * optional answer and the hint text. The answer, when present, serves as the encryption key for
 * both the question text and the hint. Besides checking CHintStore's own reads, the tests compare
 * the raw columns, through SQL HEX(), with ToHex(EncryptHint(...)). This pins the stored form
 * itself, not just the round trip. init clears hilda's hint columns before each test.
 */
#include "AppTestSupport.h"
#include "app/HintStore.h"
#include "model/User.h"
#include "security/StoredForms.h"
#include "storage/UserStore.h"

class TestHintStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void noHintAtFirst();
    void hintWithoutQuestionReadsWithTheFixedKey();
    void hintWithQuestionNeedsTheRightAnswer();
    void onlyTheFirstSixteenBytesOfAnAnswerCount();
    void invalidCombinationsStoreNothing_data();
    void invalidCombinationsStoreNothing();
    void questionNumberWithoutAnswerStoresAReadableHint();
    void clearHintRemovesEverything();
    void accountWithoutPreferencesRowHasNoHint();

private:
    std::string column(const char* name);

    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    std::unique_ptr<TestSafe> m_safe;
    std::string m_userId;
    CUserList m_users;
    CUserItem* m_user = nullptr;
};

void TestHintStore::initTestCase()
{
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    UsePrivateSettings(*m_settingsFolder);
    if (!TestServer::IsConfigured())
        return;
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { "Key", {} });
    m_userId = m_safe->AddAccount("hilda", "hilda-pw");
    QCOMPARE(SignInShared("hilda", "hilda-pw", "Key"), 0);
    QVERIFY(LoadUsers(m_users));
    m_user = m_users.FindUserById(m_userId);
    QVERIFY(m_user);
}

void TestHintStore::init()
{
    TESSARIN_REQUIRE_SERVER();
    m_safe->Exec("UPDATE APPPREFTABLE SET HINTQNO = 0, HINTQANSWER = '', HINTQUESTION = '' WHERE USERID = '"
                 + m_userId + "'");
}

// HEX() turns the binary column into comparable text. The result is an empty string when no row
// matches or the column is empty.
std::string TestHintStore::column(const char* name)
{
    const auto rows = m_safe->QueryRows(
        std::string("SELECT HEX(") + name + ") FROM APPPREFTABLE WHERE USERID = ?", { m_userId });
    return rows.empty() ? std::string() : rows[0][0];
}

void TestHintStore::noHintAtFirst()
{
    const CHintStore hints(m_user);
    QCOMPARE(hints.GetHintState(), CHintStore::NoHint);
    QCOMPARE(hints.GetQuestionText(), std::string());
    QVERIFY(!hints.VerifyAnswer("anything"));
}

void TestHintStore::hintWithoutQuestionReadsWithTheFixedKey()
{
    const CHintStore hints(m_user);
    QVERIFY(hints.SetHint(0, "", "the name of my first teacher"));
    QCOMPARE(hints.GetHintState(), CHintStore::HintWithoutQuestion);
    // With no question, the hint is readable with kBlankQueryKey, and the column check shows it
    // was encrypted under the literal "Blank query ?".
    QCOMPARE(hints.GetHint(CHintStore::kBlankQueryKey, false), std::string("the name of my first teacher"));
    QCOMPARE(column("HINTQANSWER"), ToHex(EncryptHint("Blank query ?", "the name of my first teacher")));
    QCOMPARE(column("HINTQUESTION"), std::string());
    QCOMPARE(m_safe->QueryInt("SELECT HINTQNO FROM APPPREFTABLE WHERE USERID = '" + m_userId + "'"), 0);
}

void TestHintStore::hintWithQuestionNeedsTheRightAnswer()
{
    const CHintStore hints(m_user);
    // Question 4 with answer "Teal": both the question text and the hint are encrypted with the
    // answer. Verification is case sensitive, and an empty answer fails.
    QVERIFY(hints.SetHint(4, "Teal", "river + year"));
    QCOMPARE(hints.GetHintState(), CHintStore::HintWithQuestion);
    QCOMPARE(hints.GetQuestionText(), std::string("What is your favorite color?"));
    QVERIFY(hints.VerifyAnswer("Teal"));
    QVERIFY(!hints.VerifyAnswer("teal"));
    QVERIFY(!hints.VerifyAnswer(""));
    QCOMPARE(hints.GetHint("Teal", true), std::string("river + year"));
    // A wrong key yields an empty string, not undecrypted bytes.
    QCOMPARE(hints.GetHint("Green", true), std::string());
    QCOMPARE(hints.GetHint("", false), std::string());
    QCOMPARE(column("HINTQUESTION"), ToHex(EncryptHint("Teal", "What is your favorite color?")));
    QCOMPARE(column("HINTQANSWER"), ToHex(EncryptHint("Teal", "river + year")));
}

// Only 16 bytes of the answer count. "Castellammare di" is exactly 16 bytes, so any answer
// starting with it passes, while the 15-byte "Castellammare d" fails.
void TestHintStore::onlyTheFirstSixteenBytesOfAnAnswerCount()
{
    const CHintStore hints(m_user);
    QVERIFY(hints.SetHint(1, "Castellammare di Stabia", "seaside"));
    QVERIFY(hints.VerifyAnswer("Castellammare di"));
    QVERIFY(hints.VerifyAnswer("Castellammare di Napoli"));
    QVERIFY(!hints.VerifyAnswer("Castellammare d"));
    QCOMPARE(hints.GetHint("Castellammare di", true), std::string("seaside"));
}

void TestHintStore::invalidCombinationsStoreNothing_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("hint");
    // Each row is refused: an answer without a question, a blank question with no hint, and
    // question 7, which lies above the 6 accepted elsewhere.
    QTest::newRow("answer without question") << 0 << "Teal"
                                             << "hint";
    QTest::newRow("no question and no hint") << 0 << ""
                                             << "";
    QTest::newRow("question number out of range") << 7 << "Teal"
                                                  << "hint";
}

void TestHintStore::invalidCombinationsStoreNothing()
{
    QFETCH(int, question);
    QFETCH(QString, answer);
    QFETCH(QString, hint);
    const CHintStore hints(m_user);
    QVERIFY(!hints.SetHint(question, answer.toStdString(), hint.toStdString()));
    // A refused SetHint leaves the state at NoHint, so nothing was partly written.
    QCOMPARE(hints.GetHintState(), CHintStore::NoHint);
}

void TestHintStore::questionNumberWithoutAnswerStoresAReadableHint()
{
    const CHintStore hints(m_user);
    // A question number with an empty answer falls back to the no-question form, readable with the
    // fixed key.
    QVERIFY(hints.SetHint(2, "", "ask Mum"));
    QCOMPARE(hints.GetHintState(), CHintStore::HintWithoutQuestion);
    QCOMPARE(hints.GetHint(CHintStore::kBlankQueryKey, false), std::string("ask Mum"));
}

void TestHintStore::clearHintRemovesEverything()
{
    const CHintStore hints(m_user);
    QVERIFY(hints.SetHint(5, "Rex", "dog"));
    QVERIFY(hints.ClearHint());
    QCOMPARE(hints.GetHintState(), CHintStore::NoHint);
    // ClearHint empties both encrypted columns, not only the question number.
    QCOMPARE(column("HINTQANSWER"), std::string());
    QCOMPARE(column("HINTQUESTION"), std::string());
}

void TestHintStore::accountWithoutPreferencesRowHasNoHint()
{
    CUserItem stranger;
    // This id has no APPPREFTABLE row. Reads report NoHint and SetHint has no row to update, so
    // its return value is not checked. A null user also reads as NoHint.
    stranger.SetUserId("00000000DEADBEEF");
    const CHintStore hints(&stranger);
    QCOMPARE(hints.GetHintState(), CHintStore::NoHint);
    hints.SetHint(1, "a", "b"); // nothing to update: still no hint
    QCOMPARE(hints.GetHintState(), CHintStore::NoHint);
    const CHintStore nobody(nullptr);
    QCOMPARE(nobody.GetHintState(), CHintStore::NoHint);
}

QTEST_GUILESS_MAIN(TestHintStore)
#include "TestHintStore.moc"
