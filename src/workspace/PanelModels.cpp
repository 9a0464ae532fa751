/*
 * Two list models behind the main view's panels. CPanelTypeModel shows one row per type with its
 * bucket of matching records and accepts drops of records onto a type. CRecordNameModel lists
 * records by their first field and lets them be dragged out. Both carry records as
 * newline-separated UID text under one MIME type, written by CRecordNameModel::mimeData and read
 * back by RecordsInMimeData. A drop changes neither model; it only emits RecordDropped once per
 * record, for the view to act on and rebuild from.
 */
#include "workspace/PanelModels.h"

#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "resources/Strings.h"
#include "workspace/RecordIcons.h"
#include "workspace/TypeBuckets.h"

#include <QMimeData>
#include <algorithm>

namespace {

// Returned by reference for an out-of-range row, so RecordsAt has a live empty vector to hand
// back.
const std::vector<CRecord*> kNoRecords;

QString mimeType()
{
    return QString::fromLatin1(kRecordMimeType);
}

} // namespace

std::vector<CUID> RecordsInMimeData(const QMimeData* data)
{
    std::vector<CUID> uids;
    if (!data || !data->hasFormat(mimeType()))
        return uids;
    const QList<QByteArray> lines = data->data(mimeType()).split('\n');
    // Each line that does not parse as a UID is skipped rather than failing the whole drop.
    for (const QByteArray& line : lines) {
        if (std::optional<CUID> uid = CUID::Parse(line.toStdString()))
            uids.push_back(*uid);
    }
    return uids;
}

CPanelTypeModel::CPanelTypeModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

CPanelTypeModel::~CPanelTypeModel() = default;

void CPanelTypeModel::Rebuild(const std::vector<CTypeItem*>& types, const CRecordList& records,
                              const CUID& group, const CSearchFilter& filter)
{
    beginResetModel();
    // The reset brackets the swap, so attached views drop every index into the old rows.
    m_rows = BucketByType(types, records, group, filter);
    endResetModel();
}

void CPanelTypeModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

CTypeItem* CPanelTypeModel::TypeAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].type : nullptr;
}

int CPanelTypeModel::RowOfType(const CUID& uid) const
{
    // Linear search that returns -1 when no row shows that type.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].type->GetUID() == uid)
            return static_cast<int>(row);
    }
    return -1;
}

const std::vector<CRecord*>& CPanelTypeModel::RecordsAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].records : kNoRecords;
}

int CPanelTypeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CPanelTypeModel::data(const QModelIndex& index, int role) const
{
    const CTypeItem* type = TypeAt(index.row());
    if (!type)
        return {};
    if (role == Qt::DisplayRole) {
        const std::size_t count = m_rows[static_cast<std::size_t>(index.row())].records.size();
        // For example, a type named Mail with 3 matching records shows as "Mail (3)".
        return QStringLiteral("%1 (%2)").arg(FromCp1252(type->GetName())).arg(count);
    }
    // Icons show only once an icon source has been set; until then rows are text only.
    if (role == Qt::DecorationRole && m_icons)
        return m_icons->Icon(type->GetIcon());
    return {};
}

QVariant CPanelTypeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return LoadString(StringId::TypeColumn);
    return {};
}

Qt::ItemFlags CPanelTypeModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    // Only a real row takes drops; the root index, and so the space between rows, does not.
    return index.isValid() ? base | Qt::ItemIsDropEnabled : base;
}

QStringList CPanelTypeModel::mimeTypes() const
{
    return { mimeType() };
}

Qt::DropActions CPanelTypeModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool CPanelTypeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex& parent) const
{
    // Only onto a type row, never between rows.
    return parent.isValid() && TypeAt(parent.row()) && data && data->hasFormat(mimeType());
}

bool CPanelTypeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    CTypeItem* type = TypeAt(parent.row());
    // Returning false leaves the drop unaccepted, so the dragging view is not told of a completed
    // move and removes no rows itself.
    for (const CUID& uid : RecordsInMimeData(data))
        emit RecordDropped(uid, type);
    // The view rebuilds the lists itself: nothing is moved here.
    return false;
}

CRecordNameModel::CRecordNameModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

CRecordNameModel::~CRecordNameModel() = default;

void CRecordNameModel::SetRecords(std::vector<CRecord*> records, bool sortByName)
{
    beginResetModel();
    m_records = std::move(records);
    if (sortByName) {
        // The stable sort keeps the incoming order of names that compare equal without regard to
        // case, such as "bank" and "Bank".
        std::stable_sort(m_records.begin(), m_records.end(), [](const CRecord* a, const CRecord* b) {
            return Cp1252::CompareNoCase(a->FieldView(0), b->FieldView(0)) < 0;
        });
    }
    endResetModel();
}

void CRecordNameModel::Clear()
{
    // Clearing is an empty SetRecords, so it resets the model in the same way.
    SetRecords({}, false);
}

void CRecordNameModel::RecordChanged(const CRecord* record)
{
    // A record that is not currently shown is ignored.
    const int row = RowOf(record);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

CRecord* CRecordNameModel::RecordAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_records[static_cast<std::size_t>(row)] : nullptr;
}

int CRecordNameModel::RowOf(const CRecord* record) const
{
    const auto found = std::find(m_records.begin(), m_records.end(), record);
    return found == m_records.end() ? -1 : static_cast<int>(found - m_records.begin());
}

int CRecordNameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant CRecordNameModel::data(const QModelIndex& index, int role) const
{
    const CRecord* record = RecordAt(index.row());
    if (!record)
        return {};
    if (role == Qt::DisplayRole)
        return FromCp1252(record->GetFieldText(0));
    if (role == Qt::DecorationRole && m_icons)
        return m_icons->Icon(record->GetIcon());
    return {};
}

QVariant CRecordNameModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_title;
    return {};
}

Qt::ItemFlags CRecordNameModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QStringList CRecordNameModel::mimeTypes() const
{
    return { mimeType() };
}

QMimeData* CRecordNameModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray payload;
    for (const QModelIndex& index : indexes) {
        // Each dragged row adds its record's local UID and a newline; an index past the end adds
        // nothing.
        if (const CRecord* record = RecordAt(index.row()))
            payload += QByteArray::fromStdString(record->GetLocalUID().ToString()) + '\n';
    }
    auto* data = new QMimeData; // handed to the drag, which owns it
    data->setData(mimeType(), payload);
    return data;
}

// Only moves start here, while CPanelTypeModel accepts both move and copy drops.
Qt::DropActions CRecordNameModel::supportedDragActions() const
{
    return Qt::MoveAction;
}
