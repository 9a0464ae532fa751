/*
 * Serves records to Qt views as a flat table built from three lists. m_loaded keeps records in the
 * order given, and m_loadedIndex maps each pointer to its position there. m_sorted holds the same
 * records ordered by m_sortKey, and m_sortedIndex gives each entry's position in m_loaded. m_rows,
 * the sorted records that pass the search filter, is what rowCount and data read. Whole-list
 * changes run inside a model reset, while Insert adds one record in order and signals just that
 * row. Type and group names are cached from the source lists by RefreshNames, and m_columns maps
 * view sections to column identifiers.
 */
#include "workspace/RecordTableModel.h"

#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "workspace/ColumnLayout.h"
#include "workspace/RecordIcons.h"
#include "workspace/ShownText.h"

#include <algorithm>

namespace {

QString nameOf(const std::unordered_map<CUID, QString>& names, const CUID& uid)
{
    const auto found = names.find(uid);
    // An identifier missing from the names, including a null one, shows kUnfiledName.
    return found == names.end() ? QString::fromLatin1(kUnfiledName.data(), kUnfiledName.size())
                                : found->second;
}

// The map is cleared first, so a null list leaves it empty and every record shows the unfiled
// name.
template<typename List> void readNames(const List* list, std::unordered_map<CUID, QString>& names)
{
    names.clear();
    if (!list)
        return;
    for (const auto& item : list->GetItems())
        names.emplace(item->GetUID(), FromCp1252(item->GetName())); // the first of an identifier wins
}

} // namespace

CRecordTableModel::CRecordTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

CRecordTableModel::~CRecordTableModel() = default;

void CRecordTableModel::SetSources(const CTypesList* types, const CCategoryList* groups,
                                   const CRecordIcons* icons, LocaleSettings locale)
{
    m_types = types;
    m_groups = groups;
    m_icons = icons;
    m_locale = locale;
    // This runs without a model reset; only the cached names are reread here.
    RefreshNames();
}

void CRecordTableModel::SetLayout(const CShowColumns& layout, const CTypeItem* currentType)
{
    // The column count may change, so the titles are rebuilt inside a reset, not with dataChanged.
    beginResetModel();
    m_columns = RecordColumn::VisibleColumns(layout);
    m_titles.clear();
    for (int column : m_columns)
        m_titles.push_back(RecordColumn::Title(column, currentType));
    endResetModel();
}

void CRecordTableModel::SetRecords(std::vector<CRecord*> records, CSortKey key)
{
    beginResetModel();
    m_loaded = std::move(records);
    // The loaded index must exist before SortRows, because IndexSortedRows looks each sorted
    // record up in it.
    IndexLoadedRows();
    m_sortKey = key;
    RefreshNames();
    m_sorted = m_loaded;
    SortRows();
    Refilter();
    endResetModel();
}

std::vector<CRecord*> CRecordTableModel::SortedCopy(std::vector<CRecord*> records, CSortKey key) const
{
    // Sorts with the model's current sources, key and locale but changes no model state, so the
    // result suits SetSortedRecords.
    const RecordCompareContext context(m_types, m_groups, m_locale);
    SortRecords(records, key, context);
    return records;
}

void CRecordTableModel::SetSortedRecords(std::vector<CRecord*> records, std::vector<CRecord*> sorted,
                                         CSortKey key)
{
    beginResetModel();
    m_loaded = std::move(records);
    IndexLoadedRows();
    m_sortKey = key;
    RefreshNames();
    m_sorted = std::move(sorted);
    // sorted must hold only records from records; at() throws std::out_of_range for any other
    // pointer.
    IndexSortedRows();
    Refilter();
    endResetModel();
}

void CRecordTableModel::Sort(CSortKey key)
{
    beginResetModel();
    m_sortKey = key;
    SortRows();
    Refilter();
    endResetModel();
}

// From the present order: a list that is nearly in order already (the same
// column the other way round, a few records added) sorts fastest.
void CRecordTableModel::SortRows()
{
    const RecordCompareContext context(m_types, m_groups, m_locale);
    SortRecords(m_sorted, m_sortKey, context);
    IndexSortedRows();
}

void CRecordTableModel::IndexLoadedRows()
{
    m_loadedIndex.clear();
    m_loadedIndex.reserve(m_loaded.size());
    for (std::size_t i = 0; i < m_loaded.size(); ++i)
        m_loadedIndex.emplace(m_loaded[i], static_cast<uint32_t>(i));
}

void CRecordTableModel::IndexSortedRows()
{
    // Each sorted entry records where it lies in m_loaded, which Refilter uses to read the
    // per-record filter results.
    m_sortedIndex.resize(m_sorted.size());
    for (std::size_t i = 0; i < m_sorted.size(); ++i)
        m_sortedIndex[i] = m_loadedIndex.at(m_sorted[i]);
}

void CRecordTableModel::SetSearch(const CSearchFilter& filter)
{
    beginResetModel();
    m_filter = filter;
    Refilter();
    endResetModel();
}

void CRecordTableModel::DropRemoved()
{
    const auto removed = [](const CRecord* record) { return record->IsRemoved(); };
    // With nothing removed, views are spared a reset.
    if (std::none_of(m_loaded.begin(), m_loaded.end(), removed))
        return;
    beginResetModel();
    // Removal is applied to all three lists, and the indexes are rebuilt because the positions
    // have shifted.
    std::erase_if(m_loaded, removed);
    std::erase_if(m_sorted, removed);
    std::erase_if(m_rows, removed);
    IndexLoadedRows();
    IndexSortedRows();
    endResetModel();
}

void CRecordTableModel::Insert(CRecord* record)
{
    // A null record or one already loaded is ignored.
    if (!record || m_loadedIndex.count(record))
        return;
    const auto index = static_cast<uint32_t>(m_loaded.size());
    m_loaded.push_back(record);
    m_loadedIndex.emplace(record, index);
    const RecordCompareContext context(m_types, m_groups, m_locale);
    // upper_bound places the record after any records that compare equal to it.
    const auto before
        = [&](const CRecord* a, const CRecord* b) { return CompareRecords(*a, *b, m_sortKey, context) < 0; };
    const auto place = std::upper_bound(m_sorted.begin(), m_sorted.end(), record, before);
    // The offset is taken before m_sorted.insert, which would invalidate place.
    m_sortedIndex.insert(m_sortedIndex.begin() + (place - m_sorted.begin()), index);
    m_sorted.insert(place, record);
    // A record the search rejects stays in m_loaded and m_sorted but gets no row and no signal.
    if (!m_filter.Accepts(*record))
        return;
    // m_rows follows the same order, so the same search gives the view row to announce.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), record, before);
    const int row = static_cast<int>(at - m_rows.begin());
    beginInsertRows({}, row, row);
    m_rows.insert(at, record);
    endInsertRows();
}

void CRecordTableModel::Clear()
{
    beginResetModel();
    m_loaded.clear();
    m_loadedIndex.clear();
    m_sorted.clear();
    m_sortedIndex.clear();
    m_rows.clear();
    m_typeNames.clear();
    m_groupNames.clear();
    endResetModel();
}

void CRecordTableModel::SetUnmasked(bool unmasked)
{
    // An unchanged setting causes no redraw.
    if (m_unmasked == unmasked)
        return;
    m_unmasked = unmasked;
    RedrawAll();
}

void CRecordTableModel::RedrawAll()
{
    // One dataChanged covers every cell so the views repaint the texts in the new masking.
    if (!m_rows.empty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CRecordTableModel::RefreshNames()
{
    readNames(m_types, m_typeNames);
    readNames(m_groups, m_groupNames);
}

void CRecordTableModel::RecordChanged(const CRecord* record)
{
    // RowOf searches linearly; a record hidden by the search gives -1 and emits nothing.
    const int row = RowOf(record);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

CRecord* CRecordTableModel::RecordAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

int CRecordTableModel::RowOf(const CRecord* record) const
{
    const auto found = std::find(m_rows.begin(), m_rows.end(), record);
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

int CRecordTableModel::ColumnAt(int section) const
{
    // Out-of-range sections yield column 0.
    return section >= 0 && section < ColumnCount() ? m_columns[static_cast<std::size_t>(section)] : 0;
}

int CRecordTableModel::SectionOf(int column) const
{
    const auto found = std::find(m_columns.begin(), m_columns.end(), column);
    return found == m_columns.end() ? -1 : static_cast<int>(found - m_columns.begin());
}

int CRecordTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CRecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant CRecordTableModel::data(const QModelIndex& index, int role) const
{
    const CRecord* record = RecordAt(index.row());
    // A row past the end or a column past the layout yields no data.
    if (!record || index.column() >= ColumnCount())
        return {};
    const int column = m_columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(*record, column);
    case Qt::DecorationRole:
        return Decoration(*record, column);
    case Qt::TextAlignmentRole:
        // Fixed-width columns are centred; the others read left-aligned and vertically centred.
        return RecordColumn::HasFixedWidth(column) ? QVariant(Qt::AlignCenter)
                                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CRecordTableModel::DisplayText(const CRecord& record, int column) const
{
    if (column == RecordColumn::Type)
        return nameOf(m_typeNames, record.GetTypeUID());
    if (column == RecordColumn::Group)
        return nameOf(m_groupNames, record.GetGroupUID());
    const int field = RecordColumn::FieldIndex(column);
    // A column that is not a field shows no text.
    if (field < 0)
        return {};
    // The field is masked unless m_unmasked is set.
    return FromCp1252(record.GetFieldText(field, !m_unmasked));
}

QVariant CRecordTableModel::Decoration(const CRecord& record, int column) const
{
    switch (column) {
    case RecordColumn::Icon:
        // Without icon sources, the icon column stays blank.
        return m_icons ? m_icons->Icon(record.GetIcon()) : QVariant();
    case RecordColumn::Note:
        return record.HasNote() ? CRecordIcons::Glyph("note") : QVariant();
    case RecordColumn::Attachment:
        return record.HasAttachment() ? CRecordIcons::Glyph("attachment") : QVariant();
    default:
        return {};
    }
}

QVariant CRecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return {};
    const int column = m_columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return m_titles[static_cast<std::size_t>(section)];
    case Qt::DecorationRole:
        if (column == RecordColumn::Icon)
            return CRecordIcons::Glyph("icon-column");
        if (column == RecordColumn::Note)
            return CRecordIcons::Glyph("note");
        if (column == RecordColumn::Attachment)
            return CRecordIcons::Glyph("attachment");
        return {};
    case Qt::ToolTipRole:
        if (column == RecordColumn::Icon)
            return QStringLiteral("Icon");
        if (column == RecordColumn::Note)
            return QStringLiteral("Note");
        if (column == RecordColumn::Attachment)
            return QStringLiteral("Attachment");
        // Columns that have no glyph show their title as a plain tooltip.
        return PlainToolTip(m_titles[static_cast<std::size_t>(section)]); // a type's label
    default:
        return {};
    }
}

void CRecordTableModel::Refilter()
{
    if (!m_filter.IsActive()) {
        // With no active search every sorted record is a row, and no Accepts calls are made.
        m_rows = m_sorted;
        return;
    }
    // The filter runs once per record in loaded order, and its results are read back in sorted
    // order through m_sortedIndex. For example, if sorted entry 0 has loaded index 3, it is kept
    // when passes[3] is 1.
    std::vector<char> passes(m_loaded.size());
    for (std::size_t i = 0; i < m_loaded.size(); ++i)
        passes[i] = m_filter.Accepts(*m_loaded[i]) ? 1 : 0;
    m_rows.clear();
    for (std::size_t i = 0; i < m_sorted.size(); ++i) {
        if (passes[m_sortedIndex[i]])
            m_rows.push_back(m_sorted[i]);
    }
}
