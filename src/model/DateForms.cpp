/*
 * Converts dates between three text forms: display ("Month DD, YYYY"), database ("YYYY-MM-DD
 * hh:mm:ss +0000") and numeric ("MM/DD/YYYY"). Each Parse function splits the text at its
 * separators into at most eight pieces and reads the leading digits of each piece into DateParts,
 * with 0 for anything missing. Each converter parses one form and formats another, but only when
 * the parsed month passes HasValidMonth; any other text is returned unchanged. No step validates
 * the day or the year.
 */
#include "model/DateForms.h"

#include "model/Cp1252.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// Pieces of a text split at any of the separators; empty pieces are dropped.
// Held in place (no allocation): dates are compared while sorting large lists.
struct Pieces
{
    static constexpr std::size_t kMax = 8;
    std::array<std::string_view, kMax> piece;
    std::size_t count = 0;

    bool empty() const { return count == 0; }
};

// Runs of separators yield no empty pieces: "a, b" split at " ," gives "a" and "b". After eight
// pieces the rest of the text is ignored.
Pieces splitAt(std::string_view text, std::string_view separators)
{
    Pieces pieces;
    std::size_t start = 0;
    while (start < text.size() && pieces.count < Pieces::kMax) {
        // find_first_of returns npos when no separator follows, and the clamp turns that into the
        // end of the text.
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start)
            pieces.piece[pieces.count++] = text.substr(start, end - start);
        start = end + 1;
    }
    return pieces;
}

// The leading decimal digits of a piece; 0 when it does not start with one.
int leadingNumber(std::string_view piece)
{
    // Each step clamps the value, so value * 10 stays below the int limit. "12th" gives 12, and
    // "x5" gives 0.
    constexpr int kCap = 100000000; // keeps absurd inputs from overflowing
    int value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            break;
        value = std::min(kCap, value * 10 + (c - '0'));
    }
    return value;
}

int pieceNumber(const Pieces& pieces, std::size_t index)
{
    // An index past the last piece reads as 0, so a short text leaves the later fields at zero.
    return index < pieces.count ? leadingNumber(pieces.piece[index]) : 0;
}

int monthFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
        // Only full English month names match, compared case-insensitively in Windows-1252; an
        // abbreviation gives 0.
        if (Cp1252::EqualsNoCase(name, kMonthNames[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

template<typename... Args> std::string format(const char* pattern, Args... args)
{
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
    // A negative snprintf result (an encoding error) produces an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::max(0, length)));
}

// A text that names no month is kept as it is.
std::string convertIfDate(std::string_view text, DateParts (*parse)(std::string_view),
                          std::string (*format)(const DateParts&))
{
    const DateParts date = parse(text);
    // Only the month is checked here, so a text with a valid month name but no day or year still
    // converts, with those fields at 0.
    return date.HasValidMonth() ? format(date) : std::string(text);
}

} // namespace

namespace DateForms {

std::string_view MonthName(int month)
{
    // An out-of-range month gives an empty name.
    if (month < 1 || month > 12)
        return {};
    return kMonthNames[static_cast<std::size_t>(month - 1)];
}

std::string FormatDisplayDate(const DateParts& date)
{
    const std::string month(MonthName(date.month));
    // %.2d and %.4d zero-pad, so month 3, day 5, year 7 gives "March 05, 0007".
    return format("%s %.2d, %.4d", month.c_str(), date.day, date.year);
}

DateParts ParseDisplayDate(std::string_view text)
{
    const auto pieces = splitAt(text, " ,");
    DateParts date;
    // The first piece must be the month name. Fields after the year (hour, minute, second) keep
    // the values DateParts starts with.
    date.month = pieces.empty() ? 0 : monthFromName(pieces.piece[0]);
    date.day = pieceNumber(pieces, 1);
    date.year = pieceNumber(pieces, 2);
    return date;
}

std::string FormatDatabaseDate(const DateParts& date)
{
    return format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", date.year, date.month, date.day, date.hour, date.minute,
                  date.second)
        + " +0000";
}

DateParts ParseDatabaseDate(std::string_view text)
{
    // A stored text splits into year, month, day, hour, minute and second. The seventh piece, the
    // offset, is ignored.
    const auto pieces = splitAt(text, "- :");
    DateParts date;
    date.year = pieceNumber(pieces, 0);
    date.month = pieceNumber(pieces, 1);
    date.day = pieceNumber(pieces, 2);
    date.hour = pieceNumber(pieces, 3);
    date.minute = pieceNumber(pieces, 4);
    date.second = pieceNumber(pieces, 5);
    return date;
}

std::string FormatNumericDate(const DateParts& date)
{
    return format("%.2d/%.2d/%.4d", date.month, date.day, date.year);
}

DateParts ParseNumericDate(std::string_view text)
{
    const auto pieces = splitAt(text, "/");
    DateParts date;
    date.month = pieceNumber(pieces, 0);
    date.day = pieceNumber(pieces, 1);
    date.year = pieceNumber(pieces, 2);
    return date;
}

std::string DisplayToDatabase(std::string_view display)
{
    // The time of day comes from DateParts' initial values, because the display form carries none.
    return convertIfDate(display, ParseDisplayDate, FormatDatabaseDate);
}

std::string DatabaseToDisplay(std::string_view stored)
{
    return convertIfDate(stored, ParseDatabaseDate, FormatDisplayDate);
}

std::string DisplayToNumeric(std::string_view display)
{
    return convertIfDate(display, ParseDisplayDate, FormatNumericDate);
}

std::string NumericToDisplay(std::string_view numeric)
{
    return convertIfDate(numeric, ParseNumericDate, FormatDisplayDate);
}

std::string TodayDisplayDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills a local copy rather than shared static storage.
    localtime_r(&now, &local);
    DateParts today;
    // struct tm counts years from 1900 and months from 0, so both are shifted into DateParts'
    // calendar numbering.
    today.year = local.tm_year + 1900;
    today.month = local.tm_mon + 1;
    today.day = local.tm_mday;
    return FormatDisplayDate(today);
}

} // namespace DateForms
