#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Every text of the safe is held as Windows-1252 bytes so that safes and exchange
// files stay readable by the other clients. These helpers convert at the user
// interface boundary and give the one case-insensitive comparison of the core.

// Bytes to text. Every byte has a meaning: the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the
// same number, so any byte string survives a round trip.
QString FromCp1252(std::string_view bytes);

// Text to bytes; nullopt when a character has no Windows-1252 byte.
std::optional<std::string> ToCp1252(const QString& text);

// The first character of a text that Windows-1252 cannot hold, so the user
// interface can name it when it refuses an entry.
struct Cp1252Offender
{
    qsizetype position = 0; // index of its first UTF-16 unit in the text
    char32_t codePoint = 0;
};
std::optional<Cp1252Offender> FindNonCp1252Character(const QString& text);

// "U+20BF" style name of a code point, with the character itself when printable.
QString DescribeCodePoint(char32_t codePoint);

// Case folding and case-insensitive comparison of Windows-1252 bytes.
//
// Lists of names are ordered by these byte-wise folded values rather than by the
// user's locale collation: the order is then the same on every machine and in
// every locale (two clients always agree on which of two equal-looking names
// comes first), and it costs one table look-up per byte, which keeps sorting and
// searching 100,000 records fast. Folding covers ASCII, the Latin-1 letters
// (0xC0-0xDE except the multiplication sign) and the four Windows-1252 extras
// (S and Z with caron, the OE ligature, Y with diaeresis).
namespace Cp1252 {

extern const std::array<unsigned char, 256> kLowerTable;

inline unsigned char ToLower(unsigned char c)
{
    return kLowerTable[c];
}

std::string ToLower(std::string_view text);

// Negative, zero or positive, ignoring case.
int CompareNoCase(std::string_view a, std::string_view b);

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

} // namespace Cp1252
