/*
 * Unit tests for the 8-byte record identifiers: hex text conversion and parsing, null and reserved
 * values, ordering and hashing, and generation. Generated identifiers are checked by layout. Bytes
 * 0-1 stay the same between calls, bytes 2-3 hold a counter, and bytes 4-7 hold local seconds
 * since 1904, read back with the helpers below. The generation helpers (CRC-16, node value from a
 * hardware address, seconds since 1904) are tested separately against fixed values.
 */
#include "model/UID.h"

#include <QTest>
#include <ctime>
#include <thread>
#include <unordered_set>

namespace {

uint16_t bytesAsNumber(const CUID& uid, std::size_t at)
{
    // Reads the two bytes starting at at as a big-endian 16-bit number.
    return static_cast<uint16_t>(uid[at] << 8 | uid[at + 1]);
}

uint32_t timePart(const CUID& uid)
{
    // Reads bytes 4 to 7 as a big-endian 32-bit number.
    return static_cast<uint32_t>(uid[4]) << 24 | uid[5] << 16 | uid[6] << 8 | uid[7];
}

uint32_t nowSince1904()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // Local time rather than UTC, because the time part is expected in local seconds.
    localtime_r(&now, &local);
    return UidGeneration::SecondsSince1904(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                           local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

class TestUID : public QObject
{
    Q_OBJECT

private slots:
    void textRoundTrip()
    {
        // Each byte becomes two upper-case hex digits, so 0x0A prints as 0A and 0xFF as FF.
        const CUID uid(CUID::Bytes { 0x00, 0x01, 0x0A, 0xFF, 0x12, 0x34, 0x56, 0x78 });
        QCOMPARE(UidToText(uid), std::string("00010AFF12345678"));
        QCOMPARE(UidFromText("00010AFF12345678"), uid);
    }

    void reading_data()
    {
        // Parse needs 16 leading hex digits of either case and ignores any text after them.
        // FromString gives the null identifier whenever Parse fails, which is why every invalid
        // row shares one canonical value.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("canonical");
        QTest::newRow("upper case") << QByteArray("ABCDEF0123456789") << true
                                    << QByteArray("ABCDEF0123456789");
        QTest::newRow("lower case") << QByteArray("abcdef0123456789") << true
                                    << QByteArray("ABCDEF0123456789");
        QTest::newRow("longer text reads 16")
            << QByteArray("0123456789ABCDEFXYZ") << true << QByteArray("0123456789ABCDEF");
        QTest::newRow("too short") << QByteArray("0123456789ABCDE") << false
                                   << QByteArray("0000000000000000");
        QTest::newRow("not hex") << QByteArray("0123456789ABCDEG") << false << QByteArray("0000000000000000");
        QTest::newRow("blank inside")
            << QByteArray("0123456789 BCDEF") << false << QByteArray("0000000000000000");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("0000000000000000");
    }
    void reading()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, canonical);
        QCOMPARE(CUID::Parse(text.toStdString()).has_value(), valid);
        QCOMPARE(CUID::FromString(text.toStdString()).ToString(), canonical.toStdString());
    }

    void specialValues_data()
    {
        // Reserved covers every identifier whose first seven bytes are zero, null included. A last
        // byte of 01 or FF is still reserved, but a nonzero seventh byte, as in 0100 or FFFF, is
        // not.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("null");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("null") << QByteArray("0000000000000000") << true << true;
        QTest::newRow("built-in") << QByteArray("0000000000000001") << false << true;
        QTest::newRow("built-in FF") << QByteArray("00000000000000FF") << false << true;
        QTest::newRow("fourteenth digit set") << QByteArray("0000000000000100") << false << false;
        QTest::newRow("all items") << QByteArray("000000000000FFFF") << false << false;
        QTest::newRow("ordinary") << QByteArray("1A2B00010000ABCD") << false << false;
    }
    void specialValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, null);
        QFETCH(bool, reserved);
        const CUID uid = CUID::FromString(text.toStdString());
        QCOMPARE(uid.IsNull(), null);
        QCOMPARE(uid.IsReserved(), reserved);
    }

    void constants()
    {
        QCOMPARE(ALL_ITEMS_UID.ToString(), std::string("000000000000FFFF"));
        QCOMPARE(EDIT_ENTRY_UID.ToString(), std::string("000000000000FFFE"));
        QVERIFY(NULL_UID.IsNull());
        QVERIFY(CUID().IsNull());
    }

    void orderingFollowsTheText()
    {
        // Ordering compares bytes from the first, so 00FF... sorts before 0100.... Text of either
        // case reads to equal values, and hashing lets the set drop the repeated value.
        const CUID low = CUID::FromString("00FF000000000000");
        const CUID high = CUID::FromString("0100000000000000");
        QVERIFY(low < high);
        QVERIFY(low != high);
        QVERIFY(low == CUID::FromString("00ff000000000000"));
        std::unordered_set<CUID> set { low, high, low };
        QCOMPARE(set.size(), std::size_t(2));
    }

    void consecutiveIdentifiersDifferByOneInTheCounter()
    {
        const CUID first = GenerateUID();
        const CUID second = GenerateUID();
        QCOMPARE(bytesAsNumber(second, 0), bytesAsNumber(first, 0));
        // The difference is cast back to 16 bits, so a counter wrapping from FFFF to 0000 still
        // differs by 1.
        QCOMPARE(static_cast<uint16_t>(bytesAsNumber(second, 2) - bytesAsNumber(first, 2)), uint16_t(1));
        QVERIFY(!first.IsReserved());
    }

    void timePartIsLocalSecondsSince1904()
    {
        const uint32_t before = nowSince1904();
        const CUID uid = GenerateUID();
        const uint32_t after = nowSince1904();
        // A burst of identifiers may borrow a few seconds ahead, never behind.
        QVERIFY(timePart(uid) >= before);
        // The five-second margin allows generation to run ahead of the clock.
        QVERIFY(timePart(uid) <= after + 5);
    }

    // More than 65,536 identifiers within one second (a large import) must still
    // all differ: the counter alone would repeat.
    void identifiersStayUniqueBeyondTheCounterRange()
    {
        std::unordered_set<CUID> seen;
        // 150000 is more than twice 65536, so the 16-bit counter wraps at least twice.
        constexpr int kCount = 150000;
        seen.reserve(kCount);
        for (int i = 0; i < kCount; ++i)
            seen.insert(GenerateUID());
        QCOMPARE(seen.size(), std::size_t(kCount));
    }

    void identifiersFromSeveralThreadsDiffer()
    {
        constexpr int kThreads = 4;
        constexpr int kEach = 5000;
        // Sized before any thread starts, and each thread appends only to its own vector, so
        // GenerateUID is the only thing called concurrently.
        std::vector<std::vector<CUID>> made(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&made, t] {
                for (int i = 0; i < kEach; ++i)
                    made[static_cast<std::size_t>(t)].push_back(GenerateUID());
            });
        }
        for (auto& thread : threads)
            thread.join();
        std::unordered_set<CUID> all;
        for (const auto& list : made)
            all.insert(list.begin(), list.end());
        // 4 × 5000 = 20000 identifiers, all expected distinct.
        QCOMPARE(all.size(), std::size_t(kThreads * kEach));
    }

    void crc16_data()
    {
        // Two rows run the same nine digits with different initial values; with no data, the
        // initial value comes back unchanged.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("expected");
        QTest::newRow("XMODEM check") << QByteArray("123456789") << 0 << 0x31C3;
        QTest::newRow("CCITT-FALSE check") << QByteArray("123456789") << 0xFFFF << 0x29B1;
        QTest::newRow("empty keeps the initial value") << QByteArray() << 0x0DE5 << 0x0DE5;
    }
    void crc16()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, initial);
        QFETCH(int, expected);
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
        QCOMPARE(UidGeneration::Crc16({ bytes, static_cast<std::size_t>(data.size()) },
                                      static_cast<uint16_t>(initial)),
                 static_cast<uint16_t>(expected));
    }

    void nodeValueFromHardwareAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("expected");
        // The length is given explicitly because the first address starts with a zero byte, which
        // would otherwise end the string there.
        QTest::newRow("00:1A:2B:3C:4D:5E") << QByteArray("\x00\x1A\x2B\x3C\x4D\x5E", 6) << 0xA3EE;
        QTest::newRow("02:42:AC:11:00:02") << QByteArray("\x02\x42\xAC\x11\x00\x02", 6) << 0x6CEB;
    }
    void nodeValueFromHardwareAddress()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, expected);
        std::array<uint8_t, 6> mac {};
        std::copy(address.begin(), address.end(), mac.begin());
        QCOMPARE(UidGeneration::NodeValueFromHardwareAddress(mac), static_cast<uint16_t>(expected));
    }

    void secondsSince1904_data()
    {
        // Fields in order: year, month, day, hour, minute, second.
        QTest::addColumn<QList<int>>("dateTime");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("epoch") << QList<int> { 1904, 1, 1, 0, 0, 0 } << qint64(0);
        // One day is 86400 seconds; one more second gives 86401.
        QTest::newRow("one day and a second") << QList<int> { 1904, 1, 2, 0, 0, 1 } << qint64(86401);
        // 66 years with 17 leap days make 24107 days, and 24107 × 86400 = 2082844800.
        QTest::newRow("unix epoch") << QList<int> { 1970, 1, 1, 0, 0, 0 } << qint64(2082844800);
        QTest::newRow("leap day 2000") << QList<int> { 2000, 2, 29, 12, 0, 0 } << qint64(3034670400);
        // That instant is 2^32 seconds after the start of 1904, so the 32-bit count wraps to 0.
        QTest::newRow("wraps in 2040") << QList<int> { 2040, 2, 6, 6, 28, 16 } << qint64(0);
    }
    void secondsSince1904()
    {
        QFETCH(QList<int>, dateTime);
        QFETCH(qint64, expected);
        QCOMPARE(static_cast<qint64>(UidGeneration::SecondsSince1904(dateTime[0], dateTime[1], dateTime[2],
                                                                     dateTime[3], dateTime[4], dateTime[5])),
                 expected);
    }
};

QTEST_APPLESS_MAIN(TestUID)
#include "TestUID.moc"
