#pragma once

#include <string>
#include <string_view>

// The tenth value of every record is its modification date ("Date Mod"). It has
// three text forms:
//   display:  "July 29, 2011"              in memory and on screen
//   database: "2011-07-29 00:00:00 +0000"  in the record table
//   numeric:  "07/29/2011"                 in exchange files (month/day/year)
// Parsing splits at the form's separators and reads each piece as a decimal
// number (its leading digits); a piece that is not a number reads as 0.
struct DateParts
{
    int year = 0;
    int month = 0; // 1..12 when valid
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool HasValidMonth() const { return month >= 1 && month <= 12; }
    friend bool operator==(const DateParts&, const DateParts&) = default;
};

namespace DateForms {

// English month name of 1..12; empty for any other number.
std::string_view MonthName(int month);

std::string FormatDisplayDate(const DateParts& date);
DateParts ParseDisplayDate(std::string_view text);

std::string FormatDatabaseDate(const DateParts& date);
DateParts ParseDatabaseDate(std::string_view text);

std::string FormatNumericDate(const DateParts& date);
DateParts ParseNumericDate(std::string_view text);

// Conversions between the forms. A text that does not name a month (empty,
// typed by hand, imported from elsewhere) is returned unchanged, so nothing a
// user entered is lost by a round trip through the database.
std::string DisplayToDatabase(std::string_view display);
std::string DatabaseToDisplay(std::string_view stored);
std::string DisplayToNumeric(std::string_view display);
std::string NumericToDisplay(std::string_view numeric);

// Today's modification stamp in the display form, from the local clock.
std::string TodayDisplayDate();

} // namespace DateForms
