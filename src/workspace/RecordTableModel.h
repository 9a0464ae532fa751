#pragma once

#include "model/Category.h"
#include "model/RecordCompare.h"
#include "model/UID.h"
#include "workspace/SearchFilter.h"

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CCategoryList;
class CRecord;
class CRecordIcons;
class CTypeItem;
class CTypesList;

// The record list of the list presentation: one row per record of the current
// type and group that passes the search, in the order of the sort key, and one
// column per visible entry of the column layout. Rows are plain record pointers,
// so 100,000 records cost one pointer each; cells are made when they are drawn.
//
// The model keeps the sorted rows of the current type and group and filters them
// for the search, so a keystroke never sorts again and the order stays put. The
// search reads the records in the order they were loaded, which is the order
// they lie in memory: a scan in sorted order would jump all over the heap.
class CRecordTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CRecordTableModel(QObject* parent = nullptr);
    ~CRecordTableModel() override;

    // Where names and icons come from; the lists must outlive the model's rows.
    void SetSources(const CTypesList* types, const CCategoryList* groups, const CRecordIcons* icons,
                    LocaleSettings locale);
    // The visible columns and their titles for the current type (none: all types).
    void SetLayout(const CShowColumns& layout, const CTypeItem* currentType);

    // The records of the current type and group, in list order; sorted by the key.
    void SetRecords(std::vector<CRecord*> records, CSortKey key);
    // The records in the order SetRecords would give them. Reads only the
    // records and the type and group lists, so a worker may call it while the
    // user interface thread goes on (and changes none of them).
    std::vector<CRecord*> SortedCopy(std::vector<CRecord*> records, CSortKey key) const;
    // SetRecords with the order already made by SortedCopy.
    void SetSortedRecords(std::vector<CRecord*> records, std::vector<CRecord*> sorted, CSortKey key);
    void Sort(CSortKey key);
    void SetSearch(const CSearchFilter& filter);
    // Drops removed records from the rows.
    void DropRemoved();
    // Adds a record (after an import or a new record) at the place the sort key gives it.
    void Insert(CRecord* record);
    void Clear();

    void SetUnmasked(bool unmasked);
    // Type and group names are read once per rebuild; call after they changed.
    void RefreshNames();
    // Redraws the record's row.
    void RecordChanged(const CRecord* record);
    // Redraws every row (names or labels changed).
    void RedrawAll();

    CSortKey GetSortKey() const { return m_sortKey; }
    CRecord* RecordAt(int row) const;
    int RowOf(const CRecord* record) const; // -1 when not shown
    const std::vector<CRecord*>& Rows() const { return m_rows; }
    // The column number (0..14) shown in a section, or 0 when out of range.
    int ColumnAt(int section) const;
    int SectionOf(int column) const; // -1 when the column is hidden
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant DisplayText(const CRecord& record, int column) const;
    QVariant Decoration(const CRecord& record, int column) const;
    void Refilter();
    void SortRows();
    void IndexLoadedRows();
    void IndexSortedRows();

    const CTypesList* m_types = nullptr;
    const CCategoryList* m_groups = nullptr;
    const CRecordIcons* m_icons = nullptr;
    LocaleSettings m_locale;
    std::vector<int> m_columns;
    std::vector<QString> m_titles;
    std::vector<CRecord*> m_loaded; // current type and group, in list order
    std::unordered_map<const CRecord*, uint32_t> m_loadedIndex; // position in m_loaded
    std::vector<CRecord*> m_sorted; // the same, sorted
    std::vector<uint32_t> m_sortedIndex; // position in m_loaded of each sorted row
    std::vector<CRecord*> m_rows; // what passes the search, in sorted order
    CSearchFilter m_filter;
    CSortKey m_sortKey;
    bool m_unmasked = false;
    std::unordered_map<CUID, QString> m_typeNames;
    std::unordered_map<CUID, QString> m_groupNames;
};
