/*
 * Builds, parses and prints the 8-byte identifiers, two hexadecimal digits per byte. A single
 * mutex-guarded generator fills each new identifier from a node value, a 16-bit counter and the
 * local time in seconds since 1904. The node comes from a CRC of the first usable network hardware
 * address, or from the random source when no address gives one.
 */
#include "model/UID.h"

#include "security/Random.h"

#include <QNetworkInterface>
#include <algorithm>
#include <ctime>
#include <mutex>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for anything but a hexadecimal digit, which Parse treats as malformed.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Counts the year from March so the leap day falls at its end: January 1 becomes day 306 of
    // the previous year. Example: 1904-01-01 gives -24107, so 1970-01-01 lies 24107 days after it.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int64_t localSecondsSince1904()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const int64_t days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                       static_cast<unsigned>(local.tm_mday))
        - daysFromCivil(1904, 1, 1);
    // Built from the local broken-down time, so the value follows local clock changes such as
    // daylight saving.
    return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::optional<std::array<uint8_t, 6>> parseHardwareAddress(const QString& text)
{
    // Needs exactly six colon-separated hex parts, each at most 0xFF; an all-zero address is
    // rejected as well.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return std::nullopt;
    std::array<uint8_t, 6> address {};
    bool anyNonZero = false;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        if (!ok || value > 0xFF)
            return std::nullopt;
        address[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
        anyNonZero = anyNonZero || value != 0;
    }
    if (!anyNonZero)
        return std::nullopt;
    return address;
}

// The identifier generator of the process. Identifiers stay unique within the
// process even when more than 65,536 are made within one second (a large import)
// or the local clock steps back (end of daylight saving time): the time part
// never decreases, and once a second's counter values are used up, the next
// second is taken.
struct UidGenerator
{
    std::mutex mutex;
    bool started = false;
    // Zero means no node has been chosen yet; NodeValueOfThisMachine never returns zero.
    uint16_t node = 0;
    uint16_t counter = 0;
    // Starting at -1 makes the first call take the current time.
    int64_t seconds = -1;
    uint32_t issuedInSecond = 0;

    void start()
    {
        Random::SeedFromClockOnce();
        // Only the counter's start is random; each identifier increments it, wrapping from 65535
        // to 0.
        counter = static_cast<uint16_t>(Random::Draw() % 65535);
        started = true;
    }

    void ensureNode()
    {
        if (node != 0)
            return;
        if (auto fromHardware = UidGeneration::NodeValueOfThisMachine())
            node = *fromHardware;
        else
            node = static_cast<uint16_t>(Random::Draw() % 65535);
    }

    int64_t nextSeconds()
    {
        const int64_t now = localSecondsSince1904();
        // Example: after 65,536 identifiers in second S, with the clock still at S or stepped
        // back, seconds moves to S+1 and counting restarts. Later calls take the clock's time
        // again only once it passes the stored second.
        if (now > seconds) {
            seconds = now;
            issuedInSecond = 0;
        } else if (issuedInSecond >= 65536) {
            ++seconds;
            issuedInSecond = 0;
        }
        ++issuedInSecond;
        return seconds;
    }

    CUID next()
    {
        std::lock_guard lock(mutex);
        if (!started)
            start();
        ensureNode();
        ++counter;
        const auto time = static_cast<uint32_t>(nextSeconds());
        // Node, counter and time are written big-endian, so both byte order and text order follow
        // this layout.
        return CUID(CUID::Bytes { static_cast<uint8_t>(node >> 8), static_cast<uint8_t>(node),
                                  static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter),
                                  static_cast<uint8_t>(time >> 24), static_cast<uint8_t>(time >> 16),
                                  static_cast<uint8_t>(time >> 8), static_cast<uint8_t>(time) });
    }
};

} // namespace

std::optional<CUID> CUID::Parse(std::string_view text)
{
    // Only the first 16 characters are read; anything after them is ignored.
    if (text.size() < 2 * Size)
        return std::nullopt;
    Bytes bytes {};
    for (std::size_t i = 0; i < Size; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return CUID(bytes);
}

std::string CUID::ToString() const
{
    std::string text(2 * Size, '0');
    for (std::size_t i = 0; i < Size; ++i) {
        text[2 * i] = kHexDigits[m_bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[m_bytes[i] & 0x0F];
    }
    return text;
}

CUID GenerateUID()
{
    // Initialized once on first use; the mutex inside it serializes every call.
    static UidGenerator generator;
    return generator.next();
}

namespace UidGeneration {

uint16_t Crc16(std::span<const uint8_t> data, uint16_t initial)
{
    uint16_t crc = initial;
    for (uint8_t byte : data) {
        // Each byte enters at the high end, then eight shifts apply the polynomial wherever the
        // top bit was set.
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint16_t NodeValueFromHardwareAddress(std::span<const uint8_t, 6> address)
{
    // The zero padding after the address still runs through the CRC, so the result differs from a
    // CRC of the six bytes alone.
    std::array<uint8_t, 600> statusBlock {};
    std::copy(address.begin(), address.end(), statusBlock.begin());
    return Crc16(statusBlock);
}

std::optional<uint16_t> NodeValueOfThisMachine()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        // Loopback interfaces are skipped by flag or by type. Interfaces without a parsable
        // address are skipped too, and a zero CRC moves on to the next interface.
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)
            || interface.type() == QNetworkInterface::Loopback)
            continue;
        const auto address = parseHardwareAddress(interface.hardwareAddress());
        if (!address)
            continue;
        const uint16_t node = NodeValueFromHardwareAddress(*address);
        if (node != 0)
            return node;
    }
    return std::nullopt;
}

uint32_t SecondsSince1904(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
        - daysFromCivil(1904, 1, 1);
    return static_cast<uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

} // namespace UidGeneration
