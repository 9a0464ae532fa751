#pragma once

#include <string>
#include <string_view>

// Strength of a typed password, 0..100: 10 points for each of digits, lower-case
// letters, upper-case letters and symbols that occur, plus 3 per character (50 for
// texts of 251 characters or more). Letters are those of the Windows-1252 code page,
// so accented letters count; the apostrophe earns no symbol points.
int ScorePassword(std::string_view text);

// Strength of generator settings, 0..100: 10 points per selected class, plus
// trunc(1.2 * length), or 50 for lengths above 125. Lengths of 0 or less score 0.
int ScoreSettings(int length, bool lower, bool upper, bool digits, bool symbols, bool extended);

// "" for 0, then "Short" (1..24), "Weak" (25..49), "Good" (50..74), "Strong" (75..100).
std::string StrengthLabel(int score);

// What the strength meter shows: a bar of Width() pixels (268 for a score of 100)
// and a label. UI-free, so the meter widget and tests share it.
class CStrengthMeterState
{
public:
    static constexpr int kFullWidth = 268;

    // Rates a typed password: bar and label.
    void ShowPasswordStrength(std::string_view text);
    // Rates generator settings (PasswordFlags bits): the bar only, the label stays.
    void ShowSettingsStrength(int length, unsigned flags);

    int Width() const { return m_width; }
    const std::string& Label() const { return m_label; }

    static int WidthForScore(int score);

private:
    int m_width = 0;
    std::string m_label;
};
