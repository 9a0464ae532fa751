/*
 * Converts texts between UTF-8 and Windows-1252 by hand. NextCodePoint strictly decodes one UTF-8
 * sequence, ByteOf finds the single Windows-1252 byte for a code point, and AppendUtf8 encodes a
 * code point back to UTF-8. Bytes 0x80..0x9F are the only ones whose code points differ from their
 * values. The kHighControls table serves both directions for them, and every other byte equals its
 * code point.
 */
#include "Cp1252.h"

#include <array>
#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<char> ByteOf(char32_t codePoint)
{
    // Below 0x80 and from 0xA0 to 0xFF the byte is the code point itself, so U+00E9 becomes 0xE9.
    // U+0080..U+009F have no byte and fall through to the table search.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    // The table's index gives the byte, so U+20AC, at index 0, becomes 0x80.
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == codePoint)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// Decodes one UTF-8 sequence at text[pos], advancing pos; nothing when it is malformed.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& pos)
{
    // The caller's loop ensures that pos is inside text.
    const auto lead = static_cast<uint8_t>(text[pos]);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // All continuation bytes must lie inside text. A two-byte lead in the last position has pos +
    // 1 == size and is refused.
    if (pos + extra >= text.size())
        return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = { 0, 0x80, 0x800, 0x10000 };
    // Refuses overlong forms, so C0 80 decodes to 0, which is below 0x80. It also refuses
    // surrogates and values above U+10FFFF.
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    // pos moves only on success.
    pos += extra + 1;
    return value;
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::optional<std::string> Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    // An empty input yields an empty string, not nothing. The first bad sequence or unmappable
    // character fails the whole text.
    while (pos < utf8.size()) {
        const auto codePoint = NextCodePoint(utf8, pos);
        if (!codePoint)
            return std::nullopt;
        const auto byte = ByteOf(*codePoint);
        if (!byte)
            return std::nullopt;
        out += *byte;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size());
    for (const char c : cp1252) {
        const auto byte = static_cast<uint8_t>(c);
        // For example, 0x80 becomes U+20AC (E2 82 AC), and the undefined 0x81 becomes U+FFFD.
        if (byte >= 0x80 && byte < 0xA0) {
            const char16_t mapped = kHighControls[byte - 0x80];
            AppendUtf8(out, mapped != 0 ? mapped : 0xFFFD);
        } else {
            // Bytes 0xA0..0xFF take two UTF-8 bytes, so 0xE9 becomes C3 A9.
            AppendUtf8(out, byte);
        }
    }
    return out;
}
