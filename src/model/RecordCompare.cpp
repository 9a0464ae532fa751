#include "model/RecordCompare.h"

#include "model/Cp1252.h"
#include "model/DateForms.h"
#include "model/ItemLists.h"
#include "model/Record.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view withoutLeadingZeros(std::string_view digits)
{
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Exact comparison of two unsigned decimal digit strings of any length: card and
// account numbers are longer than a double can hold exactly.
int compareDigits(std::string_view a, std::string_view b)
{
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

// --- dates: digits with at most two locale date separators ---

struct DateValue
{
    std::string_view year, month, day; // digit strings; empty counts as 0
};

bool readDate(std::string_view text, const LocaleSettings& locale, DateValue& date)
{
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && isDigit(text[i]))
            continue;
        if (i < text.size() && text[i] != locale.dateSeparator)
            return false;
        if (i == start || count == parts.size())
            return false;
        parts[count++] = text.substr(start, i - start);
        start = i + 1;
    }
    date = DateValue {};
    if (count == 1) {
        date.day = parts[0]; // a plain count
        return true;
    }
    switch (locale.dateOrder) {
    case DateOrder::MonthDayYear:
        date.month = parts[0], date.day = parts[1], date.year = parts[2];
        break;
    case DateOrder::DayMonthYear:
        date.day = parts[0], date.month = parts[1], date.year = parts[2];
        break;
    case DateOrder::YearMonthDay:
        if (count == 2)
            date.year = parts[0], date.month = parts[1];
        else
            date.year = parts[0], date.month = parts[1], date.day = parts[2];
        break;
    }
    return true;
}

int compareDates(const DateValue& a, const DateValue& b)
{
    if (int r = compareDigits(a.year, b.year))
        return r;
    if (int r = compareDigits(a.month, b.month))
        return r;
    return compareDigits(a.day, b.day);
}

// --- dotted numbers: four parts 0..255 ---

bool readDotted(std::string_view text, std::array<int, 4>& parts)
{
    std::size_t count = 0;
    int value = 0;
    int digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && isDigit(text[i])) {
            if (++digits > 3)
                return false;
            value = value * 10 + (text[i] - '0');
            continue;
        }
        if ((i < text.size() && text[i] != '.') || digits == 0 || value > 255 || count == parts.size())
            return false;
        parts[count++] = value;
        value = 0;
        digits = 0;
    }
    return count == parts.size();
}

// --- numbers: optional '-', digits, decimal separator, digits, any trailing text ---

struct NumberValue
{
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::string_view trailing;
};

std::size_t digitRun(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - from;
}

bool readNumber(std::string_view text, char decimalSeparator, NumberValue& number)
{
    std::size_t i = 0;
    number = NumberValue {};
    if (i < text.size() && text[i] == '-') {
        number.negative = true;
        ++i;
    }
    const bool startsWithDigit = i < text.size()
        && (isDigit(text[i]) || (text[i] == decimalSeparator && i + 1 < text.size() && isDigit(text[i + 1])));
    if (!startsWithDigit)
        return false;
    number.integerDigits = text.substr(i, digitRun(text, i));
    i += number.integerDigits.size();
    if (i < text.size() && text[i] == decimalSeparator) {
        ++i;
        number.fractionDigits = text.substr(i, digitRun(text, i));
        i += number.fractionDigits.size();
    }
    number.trailing = text.substr(i);
    return true;
}

// The fraction below 1/256 that trailing text adds, from its character codes
// (letters folded to lower case); only the leading characters a double can
// still tell apart count.
double trailingFraction(std::string_view trailing)
{
    double fraction = 0;
    double scale = 1.0 / 65536.0;
    for (std::size_t k = 0; k < trailing.size() && k < 7; ++k) {
        fraction += Cp1252::ToLower(static_cast<unsigned char>(trailing[k])) * scale;
        scale /= 256.0;
    }
    return fraction;
}

double decimalFraction(std::string_view digits)
{
    double value = 0;
    double scale = 0.1;
    for (std::size_t k = 0; k < digits.size() && k < 18; ++k) {
        value += (digits[k] - '0') * scale;
        scale /= 10.0;
    }
    return value;
}

int integerSign(const NumberValue& number)
{
    if (withoutLeadingZeros(number.integerDigits).empty())
        return 0;
    return number.negative ? -1 : 1;
}

// The integer parts decide exactly; the fraction and trailing text break ties.
int compareNumbers(const NumberValue& a, const NumberValue& b)
{
    const int signA = integerSign(a);
    const int signB = integerSign(b);
    if (signA != signB)
        return signA < signB ? -1 : 1;
    if (int r = compareDigits(a.integerDigits, b.integerDigits))
        return signA < 0 ? -r : r;
    const double restA
        = (a.negative ? -1 : 1) * decimalFraction(a.fractionDigits) + trailingFraction(a.trailing);
    const double restB
        = (b.negative ? -1 : 1) * decimalFraction(b.fractionDigits) + trailingFraction(b.trailing);
    return (restA > restB) - (restA < restB);
}

int compareText(std::string_view a, std::string_view b, bool caseSensitive)
{
    if (!caseSensitive)
        return sign(Cp1252::CompareNoCase(a, b));
    const std::size_t common = std::min(a.size(), b.size());
    if (int r = std::memcmp(a.data(), b.data(), common))
        return sign(r);
    return (a.size() > b.size()) - (a.size() < b.size());
}

// A text read once in every way the value comparison may need it, so that a sort
// reads each row's value once rather than at every comparison.
struct ParsedValue
{
    std::string_view text;
    bool isDate = false;
    bool isDotted = false;
    bool isNumber = false;
    DateValue date;
    std::array<int, 4> dotted {};
    NumberValue number;
};

ParsedValue parseValue(std::string_view text, const LocaleSettings& locale)
{
    ParsedValue value;
    value.text = text;
    value.isDate = readDate(text, locale, value.date);
    value.isDotted = readDotted(text, value.dotted);
    value.isNumber = readNumber(text, locale.decimalSeparator, value.number);
    return value;
}

int compareParsed(const ParsedValue& p, const ParsedValue& q, bool caseSensitive)
{
    if (p.isDate && q.isDate)
        return compareDates(p.date, q.date);
    if (p.isDotted && q.isDotted) {
        for (std::size_t k = 0; k < p.dotted.size(); ++k) {
            if (p.dotted[k] != q.dotted[k])
                return p.dotted[k] < q.dotted[k] ? -1 : 1;
        }
        return 0;
    }
    if (p.isNumber && q.isNumber)
        return compareNumbers(p.number, q.number);
    return compareText(p.text, q.text, caseSensitive);
}

} // namespace

struct RecordCompareContext::Names
{
    std::unordered_map<CUID, ParsedValue> byUid;
    ParsedValue unfiled;

    const ParsedValue& Of(const CUID& uid) const
    {
        const auto found = byUid.find(uid);
        return found == byUid.end() ? unfiled : found->second;
    }
};

namespace {

std::shared_ptr<const RecordCompareContext::Names> readNames(const CUniqueList* list,
                                                             const LocaleSettings& locale)
{
    auto names = std::make_shared<RecordCompareContext::Names>();
    names->unfiled = parseValue(kUnfiledName, locale);
    if (list) {
        names->byUid.reserve(list->GetCount());
        for (const auto& item : list->GetItems()) // the first item of an identifier wins
            names->byUid.emplace(item->GetUID(), parseValue(item->GetName(), locale));
    }
    return names;
}

// --- record columns ---

// A record being compared, with its type and group names looked up when first
// needed and then kept.
class RowRef
{
public:
    RowRef(const CRecord& record, const RecordCompareContext& context)
        : m_record(&record)
        , m_context(&context)
    {
    }
    const CRecord& Record() const { return *m_record; }
    const ParsedValue& TypeName() const
    {
        if (!m_typeName)
            m_typeName = &m_context->TypeNames().Of(m_record->GetTypeUID());
        return *m_typeName;
    }
    const ParsedValue& GroupName() const
    {
        if (!m_groupName)
            m_groupName = &m_context->GroupNames().Of(m_record->GetGroupUID());
        return *m_groupName;
    }

private:
    const CRecord* m_record;
    const RecordCompareContext* m_context;
    mutable const ParsedValue* m_typeName = nullptr;
    mutable const ParsedValue* m_groupName = nullptr;
};

std::array<int, 3> modificationDate(const CRecord& record)
{
    // Compared by year, month and day directly, whatever the locale's date order
    // and separator: the numeric form is month/day/year and would sort by the
    // wrong part in a day-month-year locale.
    const DateParts date = DateForms::ParseDisplayDate(record.FieldView(9));
    return { date.year, date.month, date.day };
}

int compareYearMonthDay(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k])
            return a[k] < b[k] ? -1 : 1;
    }
    return 0;
}

int compareColumn(const RowRef& a, const RowRef& b, int column, const LocaleSettings& locale)
{
    const CRecord& ra = a.Record();
    const CRecord& rb = b.Record();
    switch (column) {
    case 0:
        return sign(ra.GetIcon() - rb.GetIcon());
    case 1: // one name per type and group: the same one needs no comparing
        return &a.TypeName() == &b.TypeName() ? 0 : compareParsed(a.TypeName(), b.TypeName(), false);
    case 2:
        return &a.GroupName() == &b.GroupName() ? 0 : compareParsed(a.GroupName(), b.GroupName(), false);
    case 12:
        return compareYearMonthDay(modificationDate(ra), modificationDate(rb));
    case 13:
        return sign(int(ra.HasNote()) - int(rb.HasNote()));
    case 14:
        return sign(int(ra.HasAttachment()) - int(rb.HasAttachment()));
    default:
        if (column >= 3 && column <= 11)
            return compareParsed(parseValue(ra.FieldView(column - 3), locale),
                                 parseValue(rb.FieldView(column - 3), locale), false);
        return 0;
    }
}

int nextColumn(int column)
{
    return column == 13 ? 0 : column + 1;
}

// Compares `first` against `second` over `attempts` columns from `column` on.
int compareFrom(const RowRef& first, const RowRef& second, int column, int attempts,
                const LocaleSettings& locale)
{
    int result = 0;
    for (int attempt = 0; attempt < attempts && result == 0; ++attempt) {
        result = compareColumn(first, second, column, locale);
        column = nextColumn(column);
    }
    return result;
}

// A row of a sort: the value of the sort column read once. Kept small, since a
// sort of 100,000 rows reaches them in no useful order.
struct SortRow
{
    RowRef ref;
    const ParsedValue* field = nullptr; // fields 1 to 9
    const ParsedValue* firstField = nullptr; // field 1, when ties go on to it
    std::array<int, 3> date {}; // modification date
};

// Sorting by icon, type or group leaves long runs of ties that field 1 decides:
// its value is then read once per row too.
bool tiesReachFirstField(int column)
{
    return column >= 0 && column <= 2;
}

int compareSortRows(const SortRow& a, const SortRow& b, int column, const LocaleSettings& locale)
{
    int result = 0;
    if (column >= 3 && column <= 11)
        result = compareParsed(*a.field, *b.field, false);
    else if (column == 12)
        result = compareYearMonthDay(a.date, b.date);
    else
        result = compareColumn(a.ref, b.ref, column, locale);
    for (int attempt = 0; attempt < 3 && result == 0; ++attempt) {
        column = nextColumn(column);
        result = column == 3 && a.firstField ? compareParsed(*a.firstField, *b.firstField, false)
                                             : compareColumn(a.ref, b.ref, column, locale);
    }
    return result;
}

} // namespace

LocaleSettings LocaleSettings::FromSystem()
{
    LocaleSettings settings;
    const QLocale locale = QLocale::system();
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    const qsizetype year = format.indexOf(QLatin1Char('y'));
    if (year >= 0 && (month < 0 || year < month) && (day < 0 || year < day))
        settings.dateOrder = DateOrder::YearMonthDay;
    else if (day >= 0 && month >= 0 && day < month)
        settings.dateOrder = DateOrder::DayMonthYear;
    for (QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char('\'') && c.unicode() < 0x80) {
            settings.dateSeparator = static_cast<char>(c.unicode());
            break;
        }
    }
    const QString decimal = locale.decimalPoint();
    if (decimal.size() == 1 && decimal.at(0).unicode() < 0x80)
        settings.decimalSeparator = static_cast<char>(decimal.at(0).unicode());
    return settings;
}

int CompareValues(std::string_view p, std::string_view q, const LocaleSettings& locale, bool caseSensitive)
{
    return compareParsed(parseValue(p, locale), parseValue(q, locale), caseSensitive);
}

RecordCompareContext::RecordCompareContext(const CTypesList* types, const CCategoryList* groups,
                                           LocaleSettings locale)
    : m_locale(locale)
    , m_typeNames(readNames(types, locale))
    , m_groupNames(readNames(groups, locale))
{
}

RecordCompareContext::~RecordCompareContext() = default;

std::string_view RecordCompareContext::TypeName(const CUID& uid) const
{
    return m_typeNames->Of(uid).text;
}

std::string_view RecordCompareContext::GroupName(const CUID& uid) const
{
    return m_groupNames->Of(uid).text;
}

int CompareRecords(const CRecord& a, const CRecord& b, CSortKey key, const RecordCompareContext& context)
{
    const RowRef first(key.IsAscending() ? a : b, context);
    const RowRef second(key.IsAscending() ? b : a, context);
    return compareFrom(first, second, key.GetColumn(), 4, context.Locale());
}

void SortRecords(std::vector<CRecord*>& rows, CSortKey key, const RecordCompareContext& context)
{
    // Each row's value of the sort column (and its type and group names) is read
    // once; the following columns are read only for ties. Same order as
    // CompareRecords.
    const int column = key.GetColumn();
    const bool byField = column >= 3 && column <= 11;
    const bool firstFieldTies = tiesReachFirstField(column);
    std::vector<ParsedValue> fields;
    fields.reserve(byField || firstFieldTies ? rows.size() : 0);
    std::vector<SortRow> keyed;
    keyed.reserve(rows.size());
    for (const CRecord* record : rows) {
        SortRow row { RowRef(*record, context) };
        if (byField || firstFieldTies) {
            fields.push_back(parseValue(record->FieldView(byField ? column - 3 : 0), context.Locale()));
            (byField ? row.field : row.firstField) = &fields.back();
        } else if (column == 12) {
            row.date = modificationDate(*record);
        }
        row.ref.TypeName();
        row.ref.GroupName();
        keyed.push_back(row);
    }
    std::vector<const SortRow*> order;
    order.reserve(keyed.size());
    for (const SortRow& row : keyed)
        order.push_back(&row);

    const LocaleSettings& locale = context.Locale();
    // A merge sort only ever compares elements inside the range, so a comparison
    // that is not a strict weak order cannot make it read out of bounds.
    std::stable_sort(order.begin(), order.end(), [&](const SortRow* a, const SortRow* b) {
        return (key.IsAscending() ? compareSortRows(*a, *b, column, locale)
                                  : compareSortRows(*b, *a, column, locale))
            < 0;
    });
    const std::vector<CRecord*> unsorted = rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = unsorted[static_cast<std::size_t>(order[i] - keyed.data())];
}
