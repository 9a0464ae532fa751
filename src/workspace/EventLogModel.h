#pragma once

#include "exchange/LogEvents.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns of the event viewer, in the order shown and exported.
namespace EventLogColumn {
enum : int
{
    Date,
    User,
    Computer,
    Name,
    Action,
    Description,
    Count,
};
} // namespace EventLogColumn

// The audit trail as a read-only table: one row per entry of a snapshot, cells
// made when they are drawn, so 100,000 entries cost one pointer each. Nothing in
// the client changes or deletes audit rows: there is no setData or removeRows,
// only a new snapshot replacing the old one.
class CEventLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CEventLogModel(QObject* parent = nullptr);
    ~CEventLogModel() override;

    // Replaces every row (a reset); empty pointers are left out.
    void SetEvents(std::vector<CLogEventPtr> events);
    const std::vector<CLogEventPtr>& Events() const { return m_events; }
    const CLogEvent& EventAt(int row) const { return *m_events[std::size_t(row)]; }

    static QString ColumnTitle(int column);
    // "yyyy-MM-dd hh:mm:ss", the date as the viewer shows, filters and exports it.
    static std::string DateText(const CLogDate& date);
    // A cell's Windows-1252 bytes as they are held (line breaks and all).
    static std::string CellBytes(const CLogEvent& event, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<CLogEventPtr> m_events;
};

// The rows of a CEventLogModel that pass the filter, in the chosen order. It
// keeps every source row in sorted order and whether each passes, and picks
// the shown rows from these: typing in the filter never sorts again and a sort
// never runs the filter again. The comparisons read the entries' bytes directly: no cell
// text is made for sorting or filtering, which keeps 100,000 rows quick.
class CEventLogFilter : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit CEventLogFilter(QObject* parent = nullptr);
    ~CEventLogFilter() override;

    // The model whose rows are shown; it must outlive this one (or be replaced).
    void SetLog(CEventLogModel* log);
    CEventLogModel* Log() const { return m_log; }

    // Shown: rows holding the text, ignoring case, in any column (the date as
    // shown). Empty shows every row.
    void SetFilterText(const QString& text);
    QString FilterText() const { return m_filterText; }
    // Shown: rows of from to to, both days included; an invalid date leaves that
    // end open.
    void SetDateRange(const QDate& from, const QDate& to);

    // The entry shown in a row of this model.
    const CLogEvent& EventAt(int row) const;
    // The shown entries in the shown order.
    std::vector<const CLogEvent*> ShownEvents() const;
    int TotalCount() const;
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Takes only a CEventLogModel (anything else shows nothing); same as SetLog.
    void setSourceModel(QAbstractItemModel* model) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

signals:
    // The shown rows changed: another filter, order or snapshot.
    void ShownChanged();

private:
    bool Passes(const CLogEvent& event) const;
    void SortAll();
    void PickShown();
    void Refilter();

    CEventLogModel* m_log = nullptr;
    QString m_filterText;
    std::string m_needle; // the filter text's bytes, folded to lower case
    bool m_needleImpossible = false; // a character no Windows-1252 text holds
    int m_fromDay = 0; // year * 10000 + month * 100 + day; 0 for an open end
    int m_toDay = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_sorted; // every source row, in the sort order
    std::vector<char> m_passes; // per source row: shown by the filter
    std::vector<int> m_rows; // source row of each shown row
    std::vector<int> m_shownRow; // shown row of each source row; -1 when filtered out
};
