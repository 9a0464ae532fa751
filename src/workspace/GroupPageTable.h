#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QStandardItem;
class QStandardItemModel;
class QTableView;

// The members and subgroups pages show the same kind of list: names read from
// the safe and one check box per row, in a grid whose whole rows select.
namespace GroupPageTable {

// Gives the view its model, the column titles and the starting widths (wider
// where a title needs it).
void Prepare(QTableView& view, QStandardItemModel& model, const QStringList& titles,
             const std::vector<int>& widths);
// A cell that shows text read from the safe (Windows-1252 bytes) and cannot be edited.
QStandardItem* TextCell(const QString& text);
// The cell the user ticks.
QStandardItem* CheckCell(bool checked);
bool IsChecked(const QStandardItemModel& model, int row, int column);
void SetChecked(QStandardItemModel& model, int row, int column, bool checked);

} // namespace GroupPageTable
