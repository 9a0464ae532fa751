#pragma once

#include "model/UID.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRecord;
class CTypesList;
class CCategoryList;

// The user's locale settings that the value comparison needs.
enum class DateOrder
{
    MonthDayYear = 0,
    DayMonthYear = 1,
    YearMonthDay = 2,
};

struct LocaleSettings
{
    DateOrder dateOrder = DateOrder::MonthDayYear;
    char dateSeparator = '/';
    char decimalSeparator = '.';

    // From the system locale's short date format and decimal point.
    static LocaleSettings FromSystem();
};

// The record list's sort key: bits 0-15 the column (0 to 14), bit 16 ascending.
// Stored as is in the user's preferences.
class CSortKey
{
public:
    static constexpr uint32_t kAscendingBit = 1u << 16;

    constexpr CSortKey() = default;
    constexpr explicit CSortKey(uint32_t value)
        : m_value(value)
    {
    }
    static constexpr CSortKey Make(int column, bool ascending)
    {
        return CSortKey((static_cast<uint32_t>(column) & 0xFFFFu) | (ascending ? kAscendingBit : 0u));
    }

    constexpr uint32_t GetValue() const { return m_value; }
    constexpr int GetColumn() const { return static_cast<int>(m_value & 0xFFFFu); }
    constexpr bool IsAscending() const { return (m_value & kAscendingBit) != 0; }
    // A click on the sorted column flips the direction; on another column the
    // sort starts ascending by it.
    constexpr CSortKey AfterHeaderClick(int column) const
    {
        if (column == GetColumn())
            return CSortKey(m_value ^ kAscendingBit);
        return Make(column, true);
    }

    friend constexpr bool operator==(CSortKey, CSortKey) = default;

private:
    uint32_t m_value = 0;
};

// Value-aware comparison of two texts: dates (in the locale's order and
// separator), dotted numbers such as 10.0.0.1, numbers (with the locale's decimal
// separator and any trailing text), then plain text. Negative, zero or positive.
int CompareValues(std::string_view p, std::string_view q, const LocaleSettings& locale,
                  bool caseSensitive = false);

// What a record comparison needs besides the two records: the names of types and
// groups by identifier (looked up and read once) and the locale. The lists must
// outlive the context and keep their names meanwhile.
class RecordCompareContext
{
public:
    RecordCompareContext(const CTypesList* types, const CCategoryList* groups, LocaleSettings locale);
    ~RecordCompareContext();

    // The item's name, or "Unfiled" for an unknown identifier.
    std::string_view TypeName(const CUID& uid) const;
    std::string_view GroupName(const CUID& uid) const;
    const LocaleSettings& Locale() const { return m_locale; }

    struct Names; // names read for the value comparison, by identifier
    const Names& TypeNames() const { return *m_typeNames; }
    const Names& GroupNames() const { return *m_groupNames; }

private:
    LocaleSettings m_locale;
    std::shared_ptr<const Names> m_typeNames;
    std::shared_ptr<const Names> m_groupNames;
};

// Orders two records by the key's column; equal values are decided by up to three
// following columns (after column 13 comes column 0; nothing follows column 14).
int CompareRecords(const CRecord& a, const CRecord& b, CSortKey key, const RecordCompareContext& context);

// Sorts rows with CompareRecords. The sort is stable, and it stays memory-safe
// even though the value comparison is not a strict order across mixed kinds of
// values (a date, a number and a word can compare in a circle).
void SortRecords(std::vector<CRecord*>& rows, CSortKey key, const RecordCompareContext& context);
