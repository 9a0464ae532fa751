#pragma once

#include "model/UID.h"
#include "workspace/TypeBuckets.h"

#include <QAbstractListModel>
#include <vector>

class CRecord;
class CRecordIcons;
class CRecordList;
class CTypeItem;
class CSearchFilter;

// The drag of a record row onto a type row carries the records' local identifiers.
inline constexpr const char* kRecordMimeType = "application/x-tessarin-record";

// The panel's type list: the types (in name order) that have live records in
// the current group passing the search, each "name (n)". It keeps those records
// by type, so choosing a row fills the record list without another pass, and
// it takes record rows dropped onto a type.
class CPanelTypeModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CPanelTypeModel(QObject* parent = nullptr);
    ~CPanelTypeModel() override;

    void SetIcons(const CRecordIcons* icons) { m_icons = icons; }
    // types: the live types in name order.
    void Rebuild(const std::vector<CTypeItem*>& types, const CRecordList& records, const CUID& group,
                 const CSearchFilter& filter);
    void Clear();

    CTypeItem* TypeAt(int row) const;
    int RowOfType(const CUID& uid) const; // -1 when not listed
    const std::vector<CRecord*>& RecordsAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A record row was dropped onto the type row; the view decides what happens.
    void RecordDropped(const CUID& recordLocalUid, CTypeItem* type);

private:
    std::vector<CTypeBucket> m_rows;
    const CRecordIcons* m_icons = nullptr;
};

// A one-column list of records shown by their first field: the panel's record
// list. Rows can be dragged onto the type list.
class CRecordNameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CRecordNameModel(QObject* parent = nullptr);
    ~CRecordNameModel() override;

    void SetIcons(const CRecordIcons* icons) { m_icons = icons; }
    void SetTitle(const QString& title) { m_title = title; }
    // sortByName: in label order (a type's records) rather than as given (a smart list).
    void SetRecords(std::vector<CRecord*> records, bool sortByName);
    void Clear();
    void RecordChanged(const CRecord* record);

    CRecord* RecordAt(int row) const;
    int RowOf(const CRecord* record) const;
    const std::vector<CRecord*>& Records() const { return m_records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    std::vector<CRecord*> m_records;
    const CRecordIcons* m_icons = nullptr;
    QString m_title;
};

// The local identifiers a record drag carries.
std::vector<CUID> RecordsInMimeData(const QMimeData* data);
