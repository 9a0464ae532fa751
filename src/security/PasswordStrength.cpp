/*
 * Rates passwords and generator settings on a 0..100 scale and turns a score into a label and a
 * bar width. ScorePassword classifies each byte with the Windows-1252 letter tests, and
 * ScoreSettings counts the selected classes. CStrengthMeterState passes either score through
 * WidthForScore and keeps the result in its fields.
 */
#include "security/PasswordStrength.h"

#include "security/PasswordGenerator.h"

#include <algorithm>

namespace {

constexpr int kMaxScore = 100;
constexpr int kClassPoints = 10;

// Windows-1252 letters outside ASCII: 0x83 f-hook, 0x8A/0x9A S-caron, 0x8C/0x9C OE,
// 0x8E/0x9E Z-caron, 0x9F Y-diaeresis, 0xB5 micro, 0xC0..0xFF without the
// multiplication (0xD7) and division (0xF7) signs; 0xDF sharp s and 0xFF are lower case.
bool IsLower(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return true;
    switch (c) {
    case 0x83:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0xB5:
    case 0xDF:
        return true;
    default:
        return c >= 0xE0 && c != 0xF7;
    }
}

bool IsUpper(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return true;
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9F:
        return true;
    default:
        // Upper case ends at 0xDE, so 0xDF counts only as lower case.
        return c >= 0xC0 && c <= 0xDE && c != 0xD7;
    }
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The generator's symbols without the apostrophe.
bool IsScoredSymbol(unsigned char c)
{
    return c != '\'' && kPasswordSymbols.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

int ScorePassword(std::string_view text)
{
    if (text.empty())
        return 0;
    bool digit = false;
    bool lower = false;
    bool upper = false;
    bool symbol = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        digit = digit || IsDigit(c);
        lower = lower || IsLower(c);
        upper = upper || IsUpper(c);
        symbol = symbol || IsScoredSymbol(c);
    }
    // "abc1" has lower case and a digit for 20 points, plus 3 × 4 = 12, giving 32 ("Weak"); any 34
    // characters of one class reach 112 and are capped at 100.
    int score = kClassPoints * (int(digit) + int(lower) + int(upper) + int(symbol));
    score += text.size() < 251 ? 3 * static_cast<int>(text.size()) : 50;
    return std::min(score, kMaxScore);
}

int ScoreSettings(int length, bool lower, bool upper, bool digits, bool symbols, bool extended)
{
    if (length <= 0)
        return 0;
    // Length 12 with three classes: 12 * 12 / 10 = 14, plus 30, gives 44.
    const int points = kClassPoints * (int(lower) + int(upper) + int(digits) + int(symbols) + int(extended));
    // trunc(length * 1.2 + points), in whole numbers
    const int score = length > 125 ? points + 50 : length * 12 / 10 + points;
    return std::min(score, kMaxScore);
}

std::string StrengthLabel(int score)
{
    if (score <= 0)
        return {};
    if (score < 25)
        return "Short";
    if (score < 50)
        return "Weak";
    if (score < 75)
        return "Good";
    return "Strong";
}

// A score of 44 gives 11792 / 100 = 117 pixels; out-of-range scores are clamped first, so the bar
// stays within 0..268.
int CStrengthMeterState::WidthForScore(int score)
{
    // trunc(score * 2.68) in whole numbers
    return std::clamp(score, 0, kMaxScore) * kFullWidth / kMaxScore;
}

void CStrengthMeterState::ShowPasswordStrength(std::string_view text)
{
    const int score = ScorePassword(text);
    m_width = WidthForScore(score);
    m_label = StrengthLabel(score);
}

void CStrengthMeterState::ShowSettingsStrength(int length, unsigned flags)
{
    // Each masked flag becomes true when its bit is set; m_label keeps whatever the last password
    // check set.
    m_width = WidthForScore(ScoreSettings(length, flags & PwLower, flags & PwUpper, flags & PwDigits,
                                          flags & PwSymbols, flags & PwExtended));
}
