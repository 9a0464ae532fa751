#pragma once

#include "workspace/RecordIcons.h"

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

namespace Ui {
class CChooseIconDlg;
}
class CCustomIconResList;
class QModelIndex;
class QStandardItemModel;

// Picks the icon of a record or type: the 64 built-in icons in a grid of eight
// columns, then the icons users added to the safe, eight to a row; the grid
// scrolls by whole rows. "Add Icon" adds images (JPEG, BMP, PNG) to the safe as
// custom icons. A click selects, the arrow keys move the selection, Return or a
// double click confirms.
class CChooseIconDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kColumns = 8;
    // Added images larger than this (either side) are scaled down to it first:
    // icons are drawn at most this size, and every client reads them all at start.
    static constexpr int kLargestStoredSide = 64;

    // customIcons: the safe's custom icons, to which added icons are appended.
    CChooseIconDlg(CCustomIconResList& customIcons, int currentIcon, QWidget* parent = nullptr);
    ~CChooseIconDlg() override;

    // The selected icon's number; the icon given at the start while none is selected.
    int GetSelectedIcon() const;

    // The icon number shown at each grid position: built-in icon (p div 8) +
    // (p mod 8) * 8 on the first 64 positions, so each column runs through eight
    // numbers in a row, then the custom icons in list order.
    static std::vector<int> GridOrder(const CCustomIconResList& customIcons);
    // Selects the icon's position, as a click on it would; false when not shown.
    bool SelectIcon(int number);
    // Adds the images as custom icons, each on its own: a file that is no
    // readable image is named in a message and the others still go in.
    // Returns the numbers given to the icons added.
    std::vector<int> AddIcons(const QStringList& files);

private:
    void FillGrid();
    QModelIndex PositionIndex(int position) const;
    void ChooseAndAddIcons();
    // The image's PNG bytes, or empty when it is no JPEG, BMP or PNG that decodes.
    static std::string IconBytes(const QString& file);

    std::unique_ptr<Ui::CChooseIconDlg> m_ui;
    CCustomIconResList& m_customIcons;
    int m_currentIcon;
    CRecordIcons m_icons;
    QStandardItemModel* m_model = nullptr;
};
