/*
 * Builds the icon picker: a fixed-size QTableView over a QStandardItemModel whose cells hold icon
 * images, each tagged with its icon number under kNumberRole. GridOrder decides which number sits
 * at each position, and FillGrid and SelectIcon both work from it, so they agree while
 * m_customIcons is unchanged. AddIcons stores new images through a CItemWriter and appends them to
 * the shared custom icon list. It then rebuilds the grid and selects the last icon added.
 */
#include "workspace/ChooseIconDlg.h"

#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "storage/CustomIcons.h"
#include "storage/ItemWriter.h"
#include "ui_ChooseIconDlg.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

namespace {

constexpr int kRows = 8; // rows in sight; more scroll by whole rows
constexpr int kCell = 40;
constexpr int kIconSide = 24;
// Grid positions differ from icon numbers, so each item carries its number under this role.
constexpr int kNumberRole = Qt::UserRole + 1;

// Only these are offered and taken: the formats every client can draw.
bool isIconFormat(const QByteArray& format)
{
    // Lowered first, so the check does not depend on the case the reader reports.
    const QByteArray lower = format.toLower();
    return lower == "png" || lower == "jpeg" || lower == "jpg" || lower == "bmp";
}

} // namespace

CChooseIconDlg::CChooseIconDlg(CCustomIconResList& customIcons, int currentIcon, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CChooseIconDlg>())
    , m_customIcons(customIcons)
    , m_currentIcon(currentIcon)
    , m_model(new QStandardItemModel(this))
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::ChooseIconTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->addIconButton->setText(LoadString(StringId::AddIconButton));

    // A table of eight columns: scrolling per item moves by whole rows of icons.
    QTableView* grid = m_ui->iconGrid;
    grid->setAccessibleName(LoadString(StringId::IconGridName));
    grid->setModel(m_model);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    for (QHeaderView* header : { grid->horizontalHeader(), grid->verticalHeader() }) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(kCell);
        header->setDefaultSectionSize(kCell);
    }
    grid->setShowGrid(false);
    grid->setWordWrap(false);
    grid->setTabKeyNavigation(false); // Tab leaves the grid for the buttons
    grid->setIconSize(QSize(kIconSide, kIconSide));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The width fits eight cells plus the always-shown scroll bar and both frame edges. The height
    // fits exactly eight rows, so 320 pixels of cells show each way and no partial row is in
    // sight.
    const int frame = 2 * grid->frameWidth();
    const int scrollBar = grid->verticalScrollBar()->sizeHint().width();
    grid->setFixedSize(kColumns * kCell + scrollBar + frame, kRows * kCell + frame);

    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            accept();
    });
    connect(m_ui->addIconButton, &QPushButton::clicked, this, &CChooseIconDlg::ChooseAndAddIcons);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CChooseIconDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CChooseIconDlg::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);

    FillGrid();
    SelectIcon(currentIcon);
    grid->setFocus();
    // Fixes the dialog to its layout's size hint, so it cannot be resized around the fixed grid.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CChooseIconDlg::~CChooseIconDlg() = default;

std::vector<int> CChooseIconDlg::GridOrder(const CCustomIconResList& customIcons)
{
    std::vector<int> order;
    order.reserve(std::size_t(CRecordIcons::kBuiltInCount) + customIcons.GetCount());
    for (int p = 0; p < CRecordIcons::kBuiltInCount; ++p)
        order.push_back(p / kColumns + (p % kColumns) * kColumns);
    for (const CCustomIconRes& icon : customIcons.GetIcons())
        order.push_back(icon.GetNumber());
    return order;
}

void CChooseIconDlg::FillGrid()
{
    // The icon source is refreshed first, so icons added since the last fill have an image.
    m_icons.SetCustomIcons(m_customIcons);
    m_model->clear();
    const std::vector<int> order = GridOrder(m_customIcons);
    m_model->setColumnCount(kColumns);
    // Rows round up: 64 built-in icons and 3 custom icons give (67 + 7) / 8 = 9 rows.
    m_model->setRowCount(int(order.size() + kColumns - 1) / kColumns);
    for (std::size_t position = 0; position < order.size(); ++position) {
        const int number = order[position];
        auto* item = new QStandardItem(m_icons.Icon(number), QString());
        item->setData(number, kNumberRole);
        // Cells have no text, so the number is what assistive tools read.
        item->setData(QString::number(number), Qt::AccessibleTextRole);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_model->setItem(int(position) / kColumns, int(position) % kColumns, item);
    }
    // The cells after the last icon are there only to fill the row.
    for (int column = int(order.size() % kColumns); column > 0 && column < kColumns; ++column) {
        auto* filler = new QStandardItem;
        filler->setFlags(Qt::NoItemFlags);
        m_model->setItem(m_model->rowCount() - 1, column, filler);
    }
}

QModelIndex CChooseIconDlg::PositionIndex(int position) const
{
    return m_model->index(position / kColumns, position % kColumns);
}

bool CChooseIconDlg::SelectIcon(int number)
{
    const std::vector<int> order = GridOrder(m_customIcons);
    const auto found = std::find(order.begin(), order.end(), number);
    if (found == order.end())
        return false;
    const QModelIndex index = PositionIndex(int(found - order.begin()));
    // setCurrentIndex also selects the cell in this single-selection grid, so GetSelectedIcon then
    // reports it.
    m_ui->iconGrid->setCurrentIndex(index);
    m_ui->iconGrid->scrollTo(index);
    return true;
}

int CChooseIconDlg::GetSelectedIcon() const
{
    const QModelIndexList selected = m_ui->iconGrid->selectionModel()->selectedIndexes();
    const QVariant number = selected.isEmpty() ? QVariant() : selected.first().data(kNumberRole);
    // With no selection the QVariant is invalid, and the icon the dialog opened with is returned.
    return number.isValid() ? number.toInt() : m_currentIcon;
}

void CChooseIconDlg::ChooseAndAddIcons()
{
    const QStringList files
        = ChooseFilesToOpen(this, LoadString(StringId::AddIconButton).remove(QLatin1Char('&')),
                            LoadString(StringId::IconFileFilter));
    if (!files.isEmpty())
        AddIcons(files);
}

std::vector<int> CChooseIconDlg::AddIcons(const QStringList& files)
{
    std::vector<int> added;
    CItemWriter writer;
    for (const QString& file : files) {
        const std::string bytes = IconBytes(file);
        if (bytes.empty()) {
            ShowMessage(this, LoadString(StringId::IconFileNotImage).arg(QFileInfo(file).fileName()),
                        MessageIcon::Warning);
            continue;
        }
        const int number = writer.AddCustomIcon(bytes);
        // A number of zero or less means the safe did not store the icon. The list is appended to
        // only after a successful store, so it stays in step with the safe.
        if (number <= 0) {
            ShowMessage(this, LoadString(StringId::IconNotStored).arg(QFileInfo(file).fileName()),
                        MessageIcon::Warning);
            continue;
        }
        m_customIcons.Add(CCustomIconRes(uint16_t(number), bytes));
        added.push_back(number);
    }
    // The grid is rebuilt once after the whole batch, and the last icon added is selected.
    if (!added.empty()) {
        FillGrid();
        SelectIcon(added.back());
    }
    return added;
}

std::string CChooseIconDlg::IconBytes(const QString& file)
{
    QImageReader reader(file);
    // The format comes from the file's bytes, not its extension, so a renamed GIF is still refused
    // by isIconFormat.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isIconFormat(reader.format()))
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Images only shrink, never grow: 200 by 100 becomes 64 by 32 with the aspect ratio kept,
    // while 48 by 48 stays as it is.
    if (image.width() > kLargestStoredSide || image.height() > kLargestStoredSide)
        image = image.scaled(kLargestStoredSide, kLargestStoredSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    // Whatever the source format, the stored bytes are PNG.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png.toStdString();
}
