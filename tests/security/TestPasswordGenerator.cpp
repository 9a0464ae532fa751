#include "security/PasswordGenerator.h"
#include "security/PronounceableWord.h"
#include "security/Random.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

bool isExtended(unsigned char c)
{
    return c >= 0xE0 && c != 0xF7;
}

// The class bit a character belongs to, 0 for none.
unsigned classOf(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return PwLower;
    if (c >= 'A' && c <= 'Z')
        return PwUpper;
    if (c >= '0' && c <= '9')
        return PwDigits;
    if (c != 0 && kPasswordSymbols.find(ch) != std::string_view::npos)
        return PwSymbols;
    if (isExtended(c))
        return PwExtended;
    return 0;
}

// Draws of a seeded MT19937, for repeatable passwords.
DrawSource seededDraws(uint32_t seed)
{
    return [engine = std::mt19937(seed)]() mutable { return static_cast<uint32_t>(engine()); };
}

// Draws from a fixed list; a case that needs more draws than it lists throws.
DrawSource listedDraws(std::vector<uint32_t> draws)
{
    return [draws = std::move(draws), next = std::size_t(0)]() mutable { return draws.at(next++); };
}

// Classes of the maximal runs of characters of one class.
std::vector<unsigned> runClasses(const std::string& text)
{
    std::vector<unsigned> runs;
    for (const char c : text)
        if (runs.empty() || runs.back() != classOf(c))
            runs.push_back(classOf(c));
    return runs;
}

} // namespace

class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void emptyWithoutClassOrLength_data();
    void emptyWithoutClassOrLength();
    void sixDigits();
    void randomModeDrawsOnlySelectedClasses_data();
    void randomModeDrawsOnlySelectedClasses();
    void randomModeTakesLowestByteOfEachDraw();
    void randomModeSkipsZeroAndUnselectedBytes_data();
    void randomModeSkipsZeroAndUnselectedBytes();
    void passwordsDoNotComeFromTheIdentifierGenerator();
    void processesStartedInTheSameMillisecondDiffer();
    void symbolAndExtendedSets();
    void pronounceableLength_data();
    void pronounceableLength();
    void pronounceableSyllablesFollowUnitRules();
    void pronounceableRotatesClassesBySyllable_data();
    void pronounceableRotatesClassesBySyllable();
    void sameSeedSamePasswords();
};

// Runs before anything in this process has seeded the shared generator: the first
// passwords must not be those of its fixed default seed, the same on every start.
void TestPasswordGenerator::initTestCase()
{
    const unsigned flags = PwLower | PwUpper | PwDigits | PwSymbols;
    std::mt19937 defaultSeeded; // the standard default seed, 5489
    std::string fromDefaultSeed;
    while (fromDefaultSeed.size() < 16) {
        const char c = static_cast<char>(defaultSeeded() & 0xff);
        if (classOf(c) & flags)
            fromDefaultSeed.push_back(c);
    }
    QVERIFY(GeneratePassword(16, flags) != fromDefaultSeed);
}

void TestPasswordGenerator::emptyWithoutClassOrLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("no flags") << 8 << 0u;
    QTest::newRow("pronounceable alone") << 8 << unsigned(PwPronounceable);
    QTest::newRow("unknown bits only") << 8 << 64u;
    QTest::newRow("length 0") << 0 << unsigned(PwLower);
    QTest::newRow("negative length") << -3 << unsigned(PwLower | PwPronounceable);
}

void TestPasswordGenerator::emptyWithoutClassOrLength()
{
    QFETCH(int, length);
    QFETCH(unsigned, flags);
    QCOMPARE(GeneratePassword(length, flags), std::string());
}

void TestPasswordGenerator::sixDigits()
{
    const std::string password = GeneratePassword(6, PwDigits);
    QCOMPARE(password.size(), size_t(6));
    for (const char c : password)
        QVERIFY2(c >= '0' && c <= '9', password.c_str());
}

void TestPasswordGenerator::randomModeDrawsOnlySelectedClasses_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("lower") << unsigned(PwLower);
    QTest::newRow("upper") << unsigned(PwUpper);
    QTest::newRow("digits") << unsigned(PwDigits);
    QTest::newRow("symbols") << unsigned(PwSymbols);
    QTest::newRow("extended") << unsigned(PwExtended);
    QTest::newRow("lower and digits") << unsigned(PwLower | PwDigits);
    QTest::newRow("attachment key classes") << unsigned(PwLower | PwUpper | PwDigits | PwSymbols);
    QTest::newRow("all five") << kPasswordClassFlags;
}

// Every character comes from a selected class, and over a long run every character
// of those classes turns up: the sets are complete, not just safe.
void TestPasswordGenerator::randomModeDrawsOnlySelectedClasses()
{
    QFETCH(unsigned, flags);
    const std::string password = GeneratePassword(6000, flags);
    QCOMPARE(password.size(), size_t(6000));
    std::string seen(256, '\0');
    for (const char c : password) {
        QVERIFY2(flags & classOf(c), qPrintable(QString("character 0x%1").arg(uchar(c), 2, 16, QChar('0'))));
        seen[static_cast<unsigned char>(c)] = 1;
    }
    for (int c = 1; c < 256; ++c)
        if (flags & classOf(static_cast<char>(c)))
            QVERIFY2(seen[c], qPrintable(QString("never produced 0x%1").arg(c, 2, 16, QChar('0'))));
}

// Each draw of the shared generator gives one candidate: its lowest byte.
void TestPasswordGenerator::randomModeTakesLowestByteOfEachDraw()
{
    const std::string password
        = GeneratePassword(16, PwLower | PwUpper | PwDigits | PwSymbols, seededDraws(99));

    std::mt19937 engine(99);
    std::string expected;
    while (expected.size() < 16) {
        const char c = static_cast<char>(engine() & 0xff);
        if (classOf(c) & (PwLower | PwUpper | PwDigits | PwSymbols))
            expected.push_back(c);
    }
    QCOMPARE(password, expected);
}

void TestPasswordGenerator::randomModeSkipsZeroAndUnselectedBytes_data()
{
    QTest::addColumn<std::vector<uint32_t>>("draws");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero low bytes skipped")
        << std::vector<uint32_t> { 0x6100, 0xFFFFFF00, 0x41, 0x1262 } << unsigned(PwLower | PwUpper) << 2
        << QByteArray("Ab");
    QTest::newRow("unselected classes skipped")
        << std::vector<uint32_t> { 'a', '#', 0xE9, '7', 'Z', '5' } << unsigned(PwDigits) << 2 << QByteArray("75");
    QTest::newRow("symbols and extended")
        << std::vector<uint32_t> { 0xF7, 0xE0, 0x27, 0x20, 0xFF } << unsigned(PwSymbols | PwExtended) << 3
        << QByteArray("\xE0'\xFF");
    QTest::newRow("the higher bytes do not matter")
        << std::vector<uint32_t> { 0x7A7A7A00, 0x0000007A } << unsigned(PwLower) << 1 << QByteArray("z");
}

void TestPasswordGenerator::randomModeSkipsZeroAndUnselectedBytes()
{
    QFETCH(std::vector<uint32_t>, draws);
    QFETCH(unsigned, flags);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(GeneratePassword(length, flags, listedDraws(draws))), expected);
}

// Whatever state the identifiers' generator is in (and anyone who knows when the
// program started can reconstruct it), passwords neither follow it nor advance it.
void TestPasswordGenerator::passwordsDoNotComeFromTheIdentifierGenerator()
{
    const unsigned flags = PwLower | PwUpper | PwDigits | PwSymbols;
    std::string predicted;
    std::mt19937 engine(4711);
    while (predicted.size() < 16) {
        const char c = static_cast<char>(engine() & 0xff);
        if (classOf(c) & flags)
            predicted.push_back(c);
    }
    Random::SeedForTesting(4711);
    QVERIFY(GeneratePassword(16, flags) != predicted);
    GeneratePassword(12, PwLower | PwDigits | PwPronounceable);
    QCOMPARE(Random::Draw(), static_cast<uint32_t>(std::mt19937(4711)()));
}

void TestPasswordGenerator::symbolAndExtendedSets()
{
    QCOMPARE(kPasswordSymbols.size(), size_t(32));
    QCOMPARE(std::string(kPasswordSymbols), std::string("`~!@#$%^&*()-_=+[{]}\\|'\";:,<.>/?"));
    const std::string extended = GeneratePassword(3000, PwExtended);
    QVERIFY(extended.find('\xF7') == std::string::npos);
}

void TestPasswordGenerator::pronounceableLength_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("produced");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("4") << 4 << 4;
    QTest::newRow("8") << 8 << 8;
    QTest::newRow("20") << 20 << 20;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("40 is capped") << 40 << 30;
    QTest::newRow("1000 is capped") << 1000 << 30;
}

void TestPasswordGenerator::pronounceableLength()
{
    QFETCH(int, requested);
    QFETCH(int, produced);
    for (int repeat = 0; repeat < 20; ++repeat) {
        const std::string password = GeneratePassword(requested, PwLower | PwPronounceable);
        QCOMPARE(int(password.size()), produced);
        for (const char c : password)
            QVERIFY2(c >= 'a' && c <= 'z', password.c_str());
        QVERIFY2(password.find_first_of("aeiouy") != std::string::npos, password.c_str());
    }
}

// Properties the unit table and digram rules guarantee at the letter level: 'q'
// only in "qu", no syllable begins with 'x' or "ck", and the syllables make up
// exactly the requested length. Many seeds and every length also show that the
// generator always finishes.
void TestPasswordGenerator::pronounceableSyllablesFollowUnitRules()
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        const DrawSource draw = seededDraws(seed);
        for (int length = 1; length <= kMaxPronounceableLength; ++length) {
            const std::vector<std::string> syllables = GeneratePronounceableSyllables(length, draw);
            std::string word;
            for (const std::string& syllable : syllables) {
                QVERIFY(!syllable.empty());
                QVERIFY2(syllable[0] != 'x' && syllable.rfind("ck", 0) != 0, syllable.c_str());
                word += syllable;
            }
            QCOMPARE(int(word.size()), length);
            for (size_t q = word.find('q'); q != std::string::npos; q = word.find('q', q + 1))
                QVERIFY2(q + 1 < word.size() && word[q + 1] == 'u', word.c_str());
        }
    }
}

void TestPasswordGenerator::pronounceableRotatesClassesBySyllable_data()
{
    QTest::addColumn<unsigned>("classes");
    QTest::newRow("lower, digits") << unsigned(PwLower | PwDigits);
    QTest::newRow("upper, digits") << unsigned(PwUpper | PwDigits);
    QTest::newRow("lower, upper, digits") << unsigned(PwLower | PwUpper | PwDigits);
    QTest::newRow("digits, symbols") << unsigned(PwDigits | PwSymbols);
    QTest::newRow("all five") << kPasswordClassFlags;
    QTest::newRow("symbols only") << unsigned(PwSymbols);
    QTest::newRow("upper only") << unsigned(PwUpper);
}

// Each syllable is written in the next selected class, from lower case on: the runs
// of one class follow the rotation, starting with the lowest selected class.
void TestPasswordGenerator::pronounceableRotatesClassesBySyllable()
{
    QFETCH(unsigned, classes);
    std::vector<unsigned> rotation;
    for (unsigned bit : { PwLower, PwUpper, PwDigits, PwSymbols, PwExtended })
        if (classes & bit)
            rotation.push_back(bit);

    for (int repeat = 0; repeat < 30; ++repeat) {
        const std::string password = GeneratePassword(12, classes | PwPronounceable);
        QCOMPARE(password.size(), size_t(12));
        const std::vector<unsigned> runs = runClasses(password);
        if (rotation.size() == 1) {
            QCOMPARE(runs, std::vector<unsigned> { rotation[0] });
            continue;
        }
        for (size_t i = 0; i < runs.size(); ++i)
            QVERIFY2(runs[i] == rotation[i % rotation.size()], password.c_str());
    }
}

// The same draws give the same passwords: the generator adds no randomness of its own.
void TestPasswordGenerator::sameSeedSamePasswords()
{
    for (unsigned flags : { unsigned(PwLower | PwDigits), unsigned(PwLower | PwUpper | PwPronounceable) }) {
        DrawSource draw = seededDraws(5);
        const std::string first = GeneratePassword(20, flags, draw);
        const std::string second = GeneratePassword(20, flags, draw);
        draw = seededDraws(5);
        QCOMPARE(GeneratePassword(20, flags, draw), first);
        QCOMPARE(GeneratePassword(20, flags, draw), second);
        QVERIFY(first != second);
    }
}

namespace {

constexpr std::string_view kPrintPasswords = "--print-passwords-at";

int64_t monotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What a freshly started program does: the identifiers' generator gets its seed from
// the millisecond of the start, then passwords and an attachment key are made. The
// first line is an identifier draw, which shows the two processes' identifier
// generators were in the same state; the other lines are the secrets.
int printPasswordsAt(int64_t startMillisecond)
{
    while (monotonicMilliseconds() < startMillisecond)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    Random::SeedForTesting(static_cast<uint32_t>(startMillisecond));
    std::printf("%u\n", Random::Draw());
    std::printf("%s\n", GeneratePassword(16, PwLower | PwUpper | PwDigits | PwSymbols).c_str());
    std::printf("%s\n", GeneratePassword(12, PwLower | PwDigits).c_str());
    std::printf("%s\n", GeneratePassword(20, PwLower | PwUpper | PwPronounceable).c_str());
    return 0;
}

} // namespace

// Two copies of this program are started to begin in one and the same millisecond,
// as two desktops switched on together by a login script would: their identifier
// generators agree, their passwords must not.
void TestPasswordGenerator::processesStartedInTheSameMillisecondDiffer()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString startAt = QString::number(monotonicMilliseconds() + 3000);
    QProcess first;
    QProcess second;
    for (QProcess* process : { &first, &second })
        process->start(self, { QString::fromLatin1(kPrintPasswords.data(), int(kPrintPasswords.size())), startAt });
    QStringList outputs;
    for (QProcess* process : { &first, &second }) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitCode(), 0);
        outputs << QString::fromLatin1(process->readAllStandardOutput());
    }
    const QStringList firstLines = outputs[0].split('\n', Qt::SkipEmptyParts);
    const QStringList secondLines = outputs[1].split('\n', Qt::SkipEmptyParts);
    QCOMPARE(firstLines.size(), 4);
    QCOMPARE(secondLines.size(), 4);
    QCOMPARE(firstLines[0], secondLines[0]);
    for (int line = 1; line < 4; ++line)
        QVERIFY2(firstLines[line] != secondLines[line], qPrintable(firstLines[line]));
}

int main(int argc, char** argv)
{
    if (argc == 3 && argv[1] == kPrintPasswords)
        return printPasswordsAt(std::stoll(argv[2]));
    QCoreApplication app(argc, argv);
    TestPasswordGenerator test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestPasswordGenerator.moc"
