/*
 * Converts between UTF-16 text and Windows-1252 bytes. Bytes 0x80-0x9F map through a 32-entry
 * table, and every other byte maps to the code unit of the same value. byteFor is the reverse
 * look-up that both FindNonCp1252Character and ToCp1252 use. A 256-entry folding table, built once
 * at static initialisation, drives ToLower and CompareNoCase, so case-insensitive work costs one
 * look-up per byte.
 */
#include "model/Cp1252.h"

#include <algorithm>

namespace {

// Unicode of the bytes 0x80-0x9F. The undefined ones keep their own number.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

std::optional<unsigned char> byteFor(char16_t unit)
{
    // Code units in these two ranges are their own byte; anything else is searched for in the
    // table.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<unsigned char>(unit);
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        // A match at table index i stands for byte 0x80 + i. The search is linear over 32 entries.
        if (kHighControlRange[i] == unit)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

constexpr std::array<unsigned char, 256> makeLowerTable()
{
    // The table starts as the identity, so every byte not changed below folds to itself.
    std::array<unsigned char, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = static_cast<unsigned char>(c + 32);
    // In the Latin-1 letter block, upper and lower case are 32 apart, the same as in ASCII.
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) // multiplication sign
            table[c] = static_cast<unsigned char>(c + 32);
    }
    table[0x8A] = 0x9A; // S caron
    table[0x8C] = 0x9C; // OE
    table[0x8E] = 0x9E; // Z caron
    table[0x9F] = 0xFF; // Y diaeresis
    return table;
}

} // namespace

namespace Cp1252 {

// Filled by the constexpr builder, so its contents are fixed before any call.
const std::array<unsigned char, 256> kLowerTable = makeLowerTable();

std::string ToLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(kLowerTable[static_cast<unsigned char>(c)]);
    return lower;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int ca = kLowerTable[static_cast<unsigned char>(a[i])];
        const int cb = kLowerTable[static_cast<unsigned char>(b[i])];
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    // When one text is a prefix of the other after folding, the shorter sorts first: "abc" against
    // "ABCD" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

} // namespace Cp1252

QString FromCp1252(std::string_view bytes)
{
    // Each byte becomes exactly one UTF-16 unit, so the buffer can be sized up front and left
    // uninitialised; every slot is overwritten below.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHighControlRange[b - 0x80]) : QChar(b);
    }
    return text;
}

std::optional<Cp1252Offender> FindNonCp1252Character(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (byteFor(unit))
            continue;
        char32_t codePoint = unit;
        // A valid surrogate pair is reported as the full code point. A lone surrogate is reported
        // as its own unit value.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
        return Cp1252Offender { i, codePoint };
    }
    return std::nullopt;
}

std::optional<std::string> ToCp1252(const QString& text)
{
    // Works one byte per UTF-16 unit. Surrogates never have a byte, so any character outside the
    // BMP makes the whole call fail.
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = byteFor(text[i].unicode());
        if (!byte)
            return std::nullopt;
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(*byte);
    }
    return bytes;
}

QString DescribeCodePoint(char32_t codePoint)
{
    // The code is padded to at least four hex digits and then upper-cased. The character is added
    // after that step, so it is not case-changed: 0x61 gives "\"a\" (U+0061)".
    QString name
        = QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    if (QChar::isPrint(codePoint))
        name = QStringLiteral("\"%1\" (%2)").arg(QString::fromUcs4(&codePoint, 1), name);
    return name;
}
