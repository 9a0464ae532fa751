/*
 * Shared set-up for the members and subgroups tables. Prepare configures a view and its model
 * once. Callers then fill rows with TextCell and CheckCell, and read or set ticks through
 * IsChecked and SetChecked by row and column.
 */
#include "workspace/GroupPageTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

namespace GroupPageTable {

void Prepare(QTableView& view, QStandardItemModel& model, const QStringList& titles,
             const std::vector<int>& widths)
{
    model.setColumnCount(int(titles.size()));
    model.setHorizontalHeaderLabels(titles);
    view.setModel(&model);
    view.setShowGrid(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    view.setTextElideMode(Qt::ElideRight);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = view.horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // For example, widths {120, 60} with a header hint of 80 for the second title give columns of
    // 120 and 80. The view is then at least 200 plus both frame edges plus a scroll bar's width.
    int total = 0;
    // Only columns that have a given width are sized and counted. A title without one keeps the
    // header's default width and is left out of the total.
    for (int column = 0; column < int(widths.size()); ++column) {
        // The widths were chosen for a smaller font than a desktop of today may
        // have: a title is never cut.
        const int width = std::max(widths[std::size_t(column)], header->sectionSizeHint(column));
        view.setColumnWidth(column, width);
        total += width;
    }
    // Every column shows whole when the dialog opens, also once a long list
    // brings its scroll bar.
    view.setMinimumWidth(total + 2 * view.frameWidth() + view.verticalScrollBar()->sizeHint().width());
}

QStandardItem* TextCell(const QString& text)
{
    auto* cell = new QStandardItem(text);
    // Without ItemIsEditable the text stays fixed even if the view's edit triggers are changed. A
    // missing cell reads as unticked in IsChecked, and SetChecked leaves it alone.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

QStandardItem* CheckCell(bool checked)
{
    auto* cell = new QStandardItem();
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return cell;
}

bool IsChecked(const QStandardItemModel& model, int row, int column)
{
    const QStandardItem* cell = model.item(row, column);
    return cell && cell->checkState() == Qt::Checked;
}

void SetChecked(QStandardItemModel& model, int row, int column, bool checked)
{
    if (QStandardItem* cell = model.item(row, column))
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace GroupPageTable
