/*
 * Serves records as a two-level Qt item tree: one top row for each bucket that BucketByType
 * returns, with that bucket's records as its children. Rebuild and Clear reset the whole model, so
 * no index survives either of them. A child's row is its position in its node's list after
 * Children has sorted that list by field 0, so every access by row goes through Children. The
 * internal identifier tells the two levels apart: 0 on a top row, and the parent's row plus one on
 * a child, so parent() can answer without any stored pointers.
 */
#include "workspace/RecordTreeModel.h"

#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "workspace/RecordIcons.h"
#include "workspace/TypeBuckets.h"

#include <algorithm>

namespace {

// Top nodes carry 0 as their internal identifier, children their type's row + 1.
constexpr quintptr kTopNode = 0;

} // namespace

CRecordTreeModel::CRecordTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

CRecordTreeModel::~CRecordTreeModel() = default;

void CRecordTreeModel::Rebuild(const std::vector<CTypeItem*>& types, const CRecordList& records,
                               const CUID& group, const CSearchFilter& filter)
{
    beginResetModel();
    m_nodes.clear();
    for (CTypeBucket& bucket : BucketByType(types, records, group, filter))
        m_nodes.push_back({ bucket.type, std::move(bucket.records), false });
    endResetModel();
}

void CRecordTreeModel::Clear()
{
    beginResetModel();
    m_nodes.clear();
    endResetModel();
}

const std::vector<CRecord*>& CRecordTreeModel::Children(const TypeNode& node) const
{
    // The sort happens inside a const accessor through the mutable members, once per node per
    // rebuild. std::stable_sort keeps the bucket order among records that have the same label.
    if (!node.sorted) {
        std::stable_sort(node.records.begin(), node.records.end(), [](const CRecord* a, const CRecord* b) {
            return Cp1252::CompareNoCase(a->FieldView(0), b->FieldView(0)) < 0;
        });
        node.sorted = true;
    }
    return node.records;
}

const CRecordTreeModel::TypeNode* CRecordTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // For example, a child whose identifier is 3 belongs to m_nodes[2].
    const std::size_t row = index.internalId() == kTopNode ? static_cast<std::size_t>(index.row())
                                                           : static_cast<std::size_t>(index.internalId() - 1);
    // An index whose row lies past the nodes, such as one kept across a reset, gives null.
    return row < m_nodes.size() ? &m_nodes[row] : nullptr;
}

CRecord* CRecordTreeModel::RecordAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kTopNode)
        return nullptr;
    const TypeNode* node = NodeOf(index);
    if (!node)
        return nullptr;
    const auto& children = Children(*node);
    return index.row() >= 0 && static_cast<std::size_t>(index.row()) < children.size()
        ? children[static_cast<std::size_t>(index.row())]
        : nullptr;
}

CTypeItem* CRecordTreeModel::TypeAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() != kTopNode)
        return nullptr;
    const TypeNode* node = NodeOf(index);
    return node ? node->type : nullptr;
}

QModelIndex CRecordTreeModel::IndexOf(const CRecord* record) const
{
    if (!record)
        return {};
    for (std::size_t row = 0; row < m_nodes.size(); ++row) {
        // Only the node of the record's type is searched. std::find is linear, and the lookup
        // sorts that node if it has not been sorted yet.
        if (m_nodes[row].type->GetUID() != record->GetTypeUID())
            continue;
        const auto& children = Children(m_nodes[row]);
        const auto found = std::find(children.begin(), children.end(), record);
        if (found != children.end())
            return createIndex(static_cast<int>(found - children.begin()), 0, static_cast<quintptr>(row + 1));
    }
    return {};
}

int CRecordTreeModel::CountOf(int typeRow) const
{
    return typeRow >= 0 && typeRow < TypeCount()
        ? static_cast<int>(m_nodes[static_cast<std::size_t>(typeRow)].records.size())
        : 0;
}

QModelIndex CRecordTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < TypeCount() ? createIndex(row, 0, kTopNode) : QModelIndex();
    // Records have no children, and a child's row must lie within its type's count.
    if (parent.internalId() != kTopNode || row >= CountOf(parent.row()))
        return {};
    // Row 4 under the type in row 2 gets identifier 3.
    return createIndex(row, 0, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex CRecordTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopNode)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopNode);
}

int CRecordTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return TypeCount();
    return parent.internalId() == kTopNode ? CountOf(parent.row()) : 0;
}

int CRecordTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CRecordTreeModel::hasChildren(const QModelIndex& parent) const
{
    // Every top row reports children without counting them, and records report none.
    return !parent.isValid() ? !m_nodes.empty() : parent.internalId() == kTopNode;
}

QVariant CRecordTreeModel::data(const QModelIndex& index, int role) const
{
    if (const CTypeItem* type = TypeAt(index)) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1 (%2)").arg(FromCp1252(type->GetName())).arg(CountOf(index.row()));
        if (role == Qt::DecorationRole && m_icons)
            return m_icons->Icon(type->GetIcon());
        return {};
    }
    const CRecord* record = RecordAt(index);
    if (!record)
        return {};
    if (role == Qt::DisplayRole)
        return FromCp1252(record->GetFieldText(0));
    if (role == Qt::DecorationRole && m_icons)
        return m_icons->Icon(record->GetIcon());
    return {};
}
