/*
 * CEventLogModel is a flat table over a snapshot of log events, and CEventLogFilter is a sorting
 * and filtering proxy over it. The proxy keeps m_sorted (source rows in sort order), m_passes (a
 * flag per source row), m_rows (the shown source rows in order) and m_shownRow (each source row's
 * shown row, or -1). SortAll must run before PickShown, which walks m_sorted and reads m_passes,
 * and Refilter calls PickShown. A change of filter resets the proxy, while a change of sort is a
 * layout change that keeps selections. The text search lowers Windows-1252 bytes and matches them
 * against the formatted date and each text column.
 */
#include "workspace/EventLogModel.h"

#include "model/Cp1252.h"
#include "resources/Strings.h"

#include <QTextDocument>
#include <algorithm>
#include <array>
#include <numeric>

namespace {

// 4 year digits, 2 each for month, day, hour, minute and second, and 5 separators make 19.
constexpr std::size_t kDateChars = 19; // "yyyy-MM-dd hh:mm:ss"
using DateChars = std::array<char, kDateChars>;

// Writes exactly width digits from the right, with leading zeros: 7 with width 2 gives "07". value
// must not be negative, which the callers' clamps ensure.
void PutDigits(char* at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
}

// Written by hand: the filter formats one date per entry on every keystroke.
DateChars FormatDate(const CLogDate& date)
{
    // The array has no terminating null, so callers always pass its size.
    DateChars text;
    // Clamping keeps each field within its digit count, so a year above 9999 is shown as 9999 and
    // the layout never shifts.
    PutDigits(&text[0], std::clamp(date.year, 0, 9999), 4);
    text[4] = '-';
    PutDigits(&text[5], std::clamp(date.month, 0, 99), 2);
    text[7] = '-';
    PutDigits(&text[8], std::clamp(date.day, 0, 99), 2);
    text[10] = ' ';
    PutDigits(&text[11], std::clamp(date.hour, 0, 99), 2);
    text[13] = ':';
    PutDigits(&text[14], std::clamp(date.minute, 0, 99), 2);
    text[16] = ':';
    PutDigits(&text[17], std::clamp(date.second, 0, 99), 2);
    return text;
}

int DayKey(int year, int month, int day)
{
    // Month and day stay below 100, so the keys compare in calendar order; month 3, day 5 add 305.
    return year * 10000 + month * 100 + day;
}

int DayKey(const CLogDate& date)
{
    return DayKey(date.year, date.month, date.day);
}

int DayKey(const QDate& date)
{
    // An invalid QDate gives 0, which the filter reads as no bound on that side.
    return date.isValid() ? DayKey(date.year(), date.month(), date.day()) : 0;
}

std::int64_t TimeKey(const CLogDate& date)
{
    // Hour 9, minute 5, second 7 add 90507. The 64-bit type is needed because a day key times a
    // million would overflow an int.
    return std::int64_t(DayKey(date)) * 1000000 + date.hour * 10000 + date.minute * 100 + date.second;
}

const std::string& TextOf(const CLogEvent& event, int column)
{
    // Date falls to the default here, but every caller shown handles Date itself before asking.
    switch (column) {
    case EventLogColumn::User:
        return event.GetUserName();
    case EventLogColumn::Computer:
        return event.GetSystemName();
    case EventLogColumn::Name:
        return event.GetName();
    case EventLogColumn::Action:
        return event.GetAction();
    default:
        return event.GetDescription();
    }
}

// needle is already folded to lower case.
bool ContainsFolded(std::string_view haystack, std::string_view needle)
{
    // needle must not be empty, because front() is read next; Passes returns before this for an
    // empty needle.
    if (needle.size() > haystack.size())
        return false;
    // Only the first byte is compared before the rest of the needle is tried.
    const unsigned char first = static_cast<unsigned char>(needle.front());
    const std::size_t last = haystack.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (Cp1252::ToLower(static_cast<unsigned char>(haystack[i])) != first)
            continue;
        std::size_t k = 1;
        while (k < needle.size()
               && Cp1252::ToLower(static_cast<unsigned char>(haystack[i + k]))
                   == static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// A cell holds one line: a description's line breaks are shown as blanks (the
// tooltip and the export keep them).
QString OneLine(const std::string& bytes)
{
    QString text = FromCp1252(bytes);
    // The replacements run only when the bytes hold a line break.
    if (bytes.find_first_of("\r\n") != std::string::npos) {
        // "\r\n" is replaced first, so the pair becomes one blank rather than two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return text;
}

} // namespace

// --- CEventLogModel ---

CEventLogModel::CEventLogModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

CEventLogModel::~CEventLogModel() = default;

void CEventLogModel::SetEvents(std::vector<CLogEventPtr> events)
{
    // Null pointers are dropped, so every entry that EventAt returns can be dereferenced.
    std::erase_if(events, [](const CLogEventPtr& event) { return !event; });
    // The whole table is reset; the filter relies on this single signal to rebuild.
    beginResetModel();
    m_events = std::move(events);
    endResetModel();
}

QString CEventLogModel::ColumnTitle(int column)
{
    switch (column) {
    case EventLogColumn::Date:
        return LoadString(StringId::EventDateColumn);
    case EventLogColumn::User:
        return LoadString(StringId::EventUserColumn);
    case EventLogColumn::Computer:
        return LoadString(StringId::EventComputerColumn);
    case EventLogColumn::Name:
        return LoadString(StringId::EventNameColumn);
    case EventLogColumn::Action:
        return LoadString(StringId::EventActionColumn);
    case EventLogColumn::Description:
        return LoadString(StringId::EventDescriptionColumn);
    default:
        return {};
    }
}

std::string CEventLogModel::DateText(const CLogDate& date)
{
    const DateChars text = FormatDate(date);
    return std::string(text.data(), text.size());
}

// The date is returned as its formatted text, and every other column as the stored bytes.
std::string CEventLogModel::CellBytes(const CLogEvent& event, int column)
{
    if (column == EventLogColumn::Date)
        return DateText(event.GetDate());
    return TextOf(event, column);
}

int CEventLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_events.size());
}

int CEventLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EventLogColumn::Count;
}

QVariant CEventLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CLogEvent& event = EventAt(index.row());
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == EventLogColumn::Date) {
            const DateChars text = FormatDate(event.GetDate());
            // The date text holds only ASCII digits and separators, so reading it as Latin-1 is
            // exact.
            return QString::fromLatin1(text.data(), qsizetype(text.size()));
        }
        return OneLine(TextOf(event, column));
    }
    // The whole description, line breaks included. A tooltip takes markup, so
    // the text goes in escaped: it was read from the database.
    if (role == Qt::ToolTipRole && column == EventLogColumn::Description && !event.GetDescription().empty())
        return Qt::convertFromPlainText(
            FromCp1252(event.GetDescription()).replace(QLatin1String("\r\n"), QLatin1String("\n")),
            Qt::WhiteSpaceNormal);
    return {};
}

QVariant CEventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < EventLogColumn::Count)
        return ColumnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CEventLogModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// --- CEventLogFilter ---

CEventLogFilter::CEventLogFilter(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

CEventLogFilter::~CEventLogFilter() = default;

void CEventLogFilter::setSourceModel(QAbstractItemModel* model)
{
    // A model that is not a CEventLogModel becomes null, and the proxy then shows no rows.
    SetLog(qobject_cast<CEventLogModel*>(model));
}

void CEventLogFilter::SetLog(CEventLogModel* log)
{
    if (log == m_log)
        return;
    beginResetModel();
    // The old log's connections are removed so its resets and its destruction no longer reach this
    // proxy.
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    m_log = log;
    QAbstractProxyModel::setSourceModel(log);
    if (log) {
        // The log changes only as a whole: a new snapshot.
        connect(log, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(log, &QAbstractItemModel::modelReset, this, [this] {
            SortAll();
            Refilter();
            endResetModel();
            emit ShownChanged();
        });
        // With m_log cleared, SortAll and Refilter size every array to zero, so no stale row
        // points into the deleted log.
        connect(log, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_log = nullptr;
            SortAll();
            Refilter();
            endResetModel();
            emit ShownChanged();
        });
    }
    // A new log is sorted under the sort already chosen.
    SortAll();
    Refilter();
    endResetModel();
    emit ShownChanged();
}

void CEventLogFilter::SetFilterText(const QString& text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    const std::optional<std::string> bytes = ToCp1252(text);
    // Text that Windows-1252 cannot hold can match no stored byte, so every row is hidden rather
    // than the filter being dropped.
    m_needleImpossible = !bytes;
    // The needle is lowered once here; ContainsFolded lowers only the haystack.
    m_needle = bytes ? Cp1252::ToLower(*bytes) : std::string();
    beginResetModel();
    Refilter();
    endResetModel();
    emit ShownChanged();
}

void CEventLogFilter::SetDateRange(const QDate& from, const QDate& to)
{
    const int fromDay = DayKey(from);
    const int toDay = DayKey(to);
    // Setting the same range again neither resets the model nor emits ShownChanged.
    if (fromDay == m_fromDay && toDay == m_toDay)
        return;
    m_fromDay = fromDay;
    m_toDay = toDay;
    beginResetModel();
    Refilter();
    endResetModel();
    emit ShownChanged();
}

const CLogEvent& CEventLogFilter::EventAt(int row) const
{
    // row is a shown row, mapped to its source row through m_rows.
    return m_log->EventAt(m_rows[std::size_t(row)]);
}

std::vector<const CLogEvent*> CEventLogFilter::ShownEvents() const
{
    std::vector<const CLogEvent*> shown;
    shown.reserve(m_rows.size());
    for (const int source : m_rows)
        shown.push_back(&m_log->EventAt(source));
    return shown;
}

int CEventLogFilter::TotalCount() const
{
    return m_log ? m_log->rowCount() : 0;
}

bool CEventLogFilter::Passes(const CLogEvent& event) const
{
    // Both bounds are inclusive whole days, and a zero bound is open.
    if (m_fromDay != 0 || m_toDay != 0) {
        const int day = DayKey(event.GetDate());
        if ((m_fromDay != 0 && day < m_fromDay) || (m_toDay != 0 && day > m_toDay))
            return false;
    }
    if (m_needleImpossible)
        return false;
    if (m_needle.empty())
        return true;
    // The date is searched as it is displayed, so typing part of it finds the entry.
    const DateChars date = FormatDate(event.GetDate());
    if (ContainsFolded(std::string_view(date.data(), date.size()), m_needle))
        return true;
    // Each text column from User up to the last one is searched; the first hit ends the search.
    for (int column = EventLogColumn::User; column < EventLogColumn::Count; ++column) {
        if (ContainsFolded(TextOf(event, column), m_needle))
            return true;
    }
    return false;
}

void CEventLogFilter::SortAll()
{
    const std::size_t count = m_log ? m_log->Events().size() : 0;
    m_sorted.resize(count);
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    // A negative sort column keeps the server's order that iota gives.
    if (m_sortColumn < 0 || count == 0)
        return;
    const std::vector<CLogEventPtr>& events = m_log->Events();
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Ties keep the server's order either way, so the order never jumps about.
    if (m_sortColumn == EventLogColumn::Date) {
        // The keys are built once per entry instead of in every comparison.
        std::vector<std::int64_t> keys(count);
        for (std::size_t i = 0; i < count; ++i)
            keys[i] = TimeKey(events[i]->GetDate());
        // Descending swaps the operands instead of reversing the result, so equal keys stay in
        // ascending source order under stable_sort.
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [&keys, descending](int a, int b) {
            return descending ? keys[std::size_t(b)] < keys[std::size_t(a)]
                              : keys[std::size_t(a)] < keys[std::size_t(b)];
        });
        return;
    }
    std::vector<const std::string*> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = &TextOf(*events[i], m_sortColumn);
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&keys, descending](int a, int b) {
        // The comparison ignores case under Windows-1252, matching the text search.
        const int order = Cp1252::CompareNoCase(*keys[std::size_t(a)], *keys[std::size_t(b)]);
        return descending ? order > 0 : order < 0;
    });
}

void CEventLogFilter::Refilter()
{
    const std::size_t count = m_log ? m_log->Events().size() : 0;
    m_passes.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        m_passes[i] = Passes(m_log->EventAt(int(i))) ? 1 : 0;
    PickShown();
}

void CEventLogFilter::PickShown()
{
    m_rows.clear();
    // Every source row starts at -1 (hidden) and is given a shown row only if it passes.
    m_shownRow.assign(m_sorted.size(), -1);
    for (const int source : m_sorted) {
        if (!m_passes[std::size_t(source)])
            continue;
        m_shownRow[std::size_t(source)] = int(m_rows.size());
        m_rows.push_back(source);
    }
}

void CEventLogFilter::sort(int column, Qt::SortOrder order)
{
    // The rows stay in the order asked last (a new snapshot is sorted as it
    // comes), so asking again has nothing to do: the view asks once more when
    // it is given the model already sorted.
    if (column < -1 || column >= EventLogColumn::Count || (column == m_sortColumn && order == m_sortOrder))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their entries to their new places.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(std::size_t(before.size()));
    for (const QModelIndex& index : before)
        sources.push_back(index.isValid() ? m_rows[std::size_t(index.row())] : -1);
    m_sortColumn = column;
    m_sortOrder = order;
    SortAll();
    PickShown();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int source = sources[std::size_t(i)];
        // Sorting does not change which entries pass, so every entry that was shown gets a shown
        // row again.
        after.append(source < 0 ? QModelIndex()
                                : createIndex(m_shownRow[std::size_t(source)], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit ShownChanged();
}

QModelIndex CEventLogFilter::index(int row, int column, const QModelIndex& parent) const
{
    // Rows and columns outside the shown range give an invalid index rather than reading past
    // m_rows.
    if (parent.isValid() || row < 0 || row >= int(m_rows.size()) || column < 0
        || column >= EventLogColumn::Count)
        return {};
    return createIndex(row, column);
}

QModelIndex CEventLogFilter::parent(const QModelIndex&) const
{
    return {};
}

QModelIndex CEventLogFilter::sibling(int row, int column, const QModelIndex& index) const
{
    return index.isValid() ? this->index(row, column) : QModelIndex();
}

bool CEventLogFilter::hasChildren(const QModelIndex& parent) const
{
    // Only the root has children, and only while some row is shown.
    return !parent.isValid() && !m_rows.empty();
}

int CEventLogFilter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CEventLogFilter::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EventLogColumn::Count;
}

QVariant CEventLogFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column titles come from the log; vertical headers use the base class.
    if (orientation == Qt::Horizontal && m_log)
        return m_log->headerData(section, orientation, role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

QModelIndex CEventLogFilter::mapToSource(const QModelIndex& proxyIndex) const
{
    // An index from another model is refused, because its row would not be a position in m_rows.
    if (!m_log || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    return m_log->index(m_rows[std::size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex CEventLogFilter::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!m_log || !sourceIndex.isValid() || sourceIndex.model() != m_log)
        return {};
    // A source row that the filter hides maps to an invalid index.
    const int row = m_shownRow[std::size_t(sourceIndex.row())];
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}
