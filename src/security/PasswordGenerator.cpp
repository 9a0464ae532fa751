/*
 * Turns 32-bit draws into a password in one of two modes. Random mode keeps the low bytes of draws
 * that fall in a selected class until the length is reached. Pronounceable mode takes syllables
 * from GeneratePronounceableSyllables and rewrites each one in the class that CClassRotation hands
 * out next. GeneratePassword checks the inputs and picks the mode.
 */
#include "security/PasswordGenerator.h"

#include "security/PronounceableWord.h"
#include "security/Random.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kClassCount = 5;
constexpr std::array<unsigned, kClassCount> kClassOrder
    = { PwLower, PwUpper, PwDigits, PwSymbols, PwExtended };

bool IsExtended(unsigned char c)
{
    return c >= 0xE0 && c != 0xF7;
}

// The extended class in ascending order: 0xE0..0xFF without the division sign 0xF7.
constexpr std::array<char, 31> MakeExtendedCharacters()
{
    // at() throws during constant evaluation if more than 31 values are written, which stops the
    // build.
    std::array<char, 31> characters {};
    size_t at = 0;
    for (int c = 0xE0; c <= 0xFF; ++c)
        if (c != 0xF7)
            characters.at(at++) = static_cast<char>(c);
    return characters;
}

constexpr std::array<char, 31> kExtendedCharacters = MakeExtendedCharacters();

bool BelongsToSelectedClass(unsigned char c, unsigned flags)
{
    return ((flags & PwLower) && c >= 'a' && c <= 'z') || ((flags & PwUpper) && c >= 'A' && c <= 'Z')
        || ((flags & PwDigits) && c >= '0' && c <= '9')
        || ((flags & PwSymbols) && kPasswordSymbols.find(static_cast<char>(c)) != std::string_view::npos)
        || ((flags & PwExtended) && IsExtended(c));
}

// With digits only, 10 of 256 byte values are kept, so a 10-character password takes about 256
// draws on average.
std::string GenerateRandom(int length, unsigned flags, const DrawSource& draw)
{
    std::string password;
    password.reserve(static_cast<size_t>(length));
    while (static_cast<int>(password.size()) < length) {
        const auto c = static_cast<unsigned char>(draw() & 0xff);
        if (c != 0 && BelongsToSelectedClass(c, flags))
            password.push_back(static_cast<char>(c));
    }
    return password;
}

// Writes a syllable in one character class.
void ApplyClass(std::string& syllable, unsigned characterClass, const DrawSource& draw)
{
    for (char& c : syllable) {
        switch (characterClass) {
        case PwUpper:
            // Units are lower-case ASCII letters, so shifting by 'A' - 'a' gives the capital.
            c = static_cast<char>(c - 'a' + 'A');
            break;
        case PwDigits:
            c = static_cast<char>('0' + draw() % 10);
            break;
        case PwSymbols:
            // Masking to 0..31 matches the 32 symbols; each letter is replaced by its own draw, so
            // the syllable keeps its length.
            c = kPasswordSymbols[draw() & 31];
            break;
        case PwExtended:
            c = kExtendedCharacters[draw() % kExtendedCharacters.size()];
            break;
        default:
            break; // lower case: as generated
        }
    }
}

// The selected classes in turn, starting from lower case.
class CClassRotation
{
public:
    explicit CClassRotation(unsigned flags)
        : m_flags(flags)
    {
    }

    // Terminates only because GeneratePassword refuses flags without a class; with PwUpper and
    // PwDigits it yields Upper, Digits, Upper, and so on.
    unsigned Next()
    {
        for (;;) {
            const unsigned candidate = kClassOrder[m_next];
            m_next = (m_next + 1) % kClassCount;
            if (m_flags & candidate)
                return candidate;
        }
    }

private:
    unsigned m_flags;
    int m_next = 0;
};

std::string GeneratePronounceable(int length, unsigned flags, const DrawSource& draw)
{
    CClassRotation rotation(flags);
    std::string password;
    // A length of 40 is cut to 30 letters.
    for (std::string& syllable : GeneratePronounceableSyllables(std::min(length, kMaxPronounceableLength), draw)) {
        ApplyClass(syllable, rotation.Next(), draw);
        password += syllable;
    }
    return password;
}

} // namespace

std::string GeneratePassword(int length, unsigned flags)
{
    return GeneratePassword(length, flags, Random::SecureDraw);
}

std::string GeneratePassword(int length, unsigned flags, const DrawSource& draw)
{
    // PwPronounceable alone selects no class; letting it through would leave both generators
    // looping forever.
    if (!(flags & kPasswordClassFlags) || length <= 0)
        return {};
    if (flags & PwPronounceable)
        return GeneratePronounceable(length, flags, draw);
    return GenerateRandom(length, flags, draw);
}
