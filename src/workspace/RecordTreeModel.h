#pragma once

#include "model/UID.h"

#include <QAbstractItemModel>
#include <vector>

class CRecord;
class CRecordIcons;
class CRecordList;
class CTypeItem;
class CSearchFilter;

// The tree presentation: one top node per type that has matching records in
// the current group ("name (n)"), with the records as children labelled by
// their first field. A type's children are put in label order only when the
// type is first opened, so a rebuild over 100,000 records is one pass.
class CRecordTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit CRecordTreeModel(QObject* parent = nullptr);
    ~CRecordTreeModel() override;

    void SetIcons(const CRecordIcons* icons) { m_icons = icons; }
    // types: the live types in selector order.
    void Rebuild(const std::vector<CTypeItem*>& types, const CRecordList& records, const CUID& group,
                 const CSearchFilter& filter);
    void Clear();

    CRecord* RecordAt(const QModelIndex& index) const;
    CTypeItem* TypeAt(const QModelIndex& index) const; // top nodes only
    QModelIndex IndexOf(const CRecord* record) const;
    int TypeCount() const { return static_cast<int>(m_nodes.size()); }
    int CountOf(int typeRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct TypeNode
    {
        CTypeItem* type = nullptr;
        mutable std::vector<CRecord*> records;
        mutable bool sorted = false;
    };

    const TypeNode* NodeOf(const QModelIndex& index) const;
    const std::vector<CRecord*>& Children(const TypeNode& node) const;

    std::vector<TypeNode> m_nodes;
    const CRecordIcons* m_icons = nullptr;
};
