/*
 * Shows a modal tip before an export or an import. The constructor picks the title and the tip
 * text by kind and places a drawn folder tree beside the text. FolderPicture paints that tree with
 * the given widget's font, palette, style and device pixel ratio, so it matches the dialog on any
 * theme or screen. Continue is added as the default accepting button. After exec() returns, the
 * caller reads DontShowAgain() from the check box.
 */
#include "workspace/ExportImportTipDlg.h"

#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_ExportImportTipDlg.h"

#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

// The export tip, one entry per line, in display order.
constexpr StringId kExportLines[] = {
    StringId::ExportTipLine1, StringId::ExportTipLine2, StringId::ExportTipLine3, StringId::ExportTipLine4,
    StringId::ExportTipLine5, StringId::ExportTipLine6, StringId::ExportTipLine7,
};

// The import tip has eight lines against the export tip's seven; JoinLines handles either length.
constexpr StringId kImportLines[] = {
    StringId::ImportTipLine1, StringId::ImportTipLine2, StringId::ImportTipLine3, StringId::ImportTipLine4,
    StringId::ImportTipLine5, StringId::ImportTipLine6, StringId::ImportTipLine7, StringId::ImportTipLine8,
};

// N is deduced from the array, so both tables share one function. Strings are loaded in array
// order and joined by newlines with none at the end: seven lines give six separators.
template<std::size_t N> QString JoinLines(const StringId (&ids)[N])
{
    QStringList lines;
    for (const StringId id : ids)
        lines << LoadString(id);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CExportImportTipDlg::CExportImportTipDlg(TipKind kind, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CExportImportTipDlg>())
{
    m_ui->setupUi(this);
    const bool isExport = kind == TipKind::Export;
    setWindowTitle(LoadString(isExport ? StringId::ExportTipTitle : StringId::ImportTipTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->tipLabel->setText(isExport ? JoinLines(kExportLines) : JoinLines(kImportLines));
    // The picture is measured and painted with this dialog's own font, palette and style.
    m_ui->pictureLabel->setPixmap(FolderPicture(*this));
    m_ui->dontShowCheck->setText(LoadString(StringId::DontShowTipAgain));

    // AcceptRole makes a click emit the button box's accepted signal, which is connected to
    // accept() below.
    QPushButton* continueButton
        = m_ui->buttonBox->addButton(LoadString(StringId::ContinueButton), QDialogButtonBox::AcceptRole);
    continueButton->setObjectName(QStringLiteral("continueButton"));
    continueButton->setDefault(true);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CExportImportTipDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CExportImportTipDlg::reject);
    continueButton->setFocus();
    // Sizing comes last, after every text and the pixmap are set, so the dialog fits them.
    adjustSize();
}

CExportImportTipDlg::~CExportImportTipDlg() = default;

bool CExportImportTipDlg::DontShowAgain() const
{
    // Reads the box as it stands, whether the dialog was accepted or cancelled.
    return m_ui->dontShowCheck->isChecked();
}

QPixmap CExportImportTipDlg::FolderPicture(const QWidget& widget)
{
    // A file manager's view of the folder, as a tree: the vID5 folder holds the
    // vID file of the same name and the "Files" folder of attachments.
    struct Row
    {
        int depth;
        bool isFolder;
        QString name;
    };
    const QString vidName = LoadString(StringId::TipPictureVidName);
    // Rows are in tree order and row 0 has depth 0. Each row's parent is the nearest earlier row
    // with a smaller depth, and the branch drawing below relies on that.
    const Row rows[] = {
        { 0, true, vidName },
        { 1, false, vidName },
        { 1, true, LoadString(StringId::TipPictureFilesFolder) },
        { 2, false, LoadString(StringId::TipPictureAttachment1) },
        { 2, false, LoadString(StringId::TipPictureAttachment2) },
    };
    constexpr int kIcon = 16;
    constexpr int kIndent = 22;
    constexpr int kRowHeight = 22;
    constexpr int kMargin = 10;

    const QFontMetrics metrics(widget.font());
    int width = 0;
    // Each row needs its indent, the icon, a 6 px gap and its text. For example, a depth-2 row
    // with 100 px of text needs 44 + 16 + 6 + 100 = 166.
    for (const Row& row : rows)
        width = std::max(width, row.depth * kIndent + kIcon + 6 + metrics.horizontalAdvance(row.name));
    // The widest row gets both margins plus 8 px of slack. The height is five rows of 22 plus two
    // margins of 10, which is 130.
    const QSize size(width + 2 * kMargin + 8, int(std::size(rows)) * kRowHeight + 2 * kMargin);

    const qreal ratio = widget.devicePixelRatioF();
    // The pixmap is allocated in device pixels and tagged with the ratio, so painting uses logical
    // units and stays sharp. At ratio 2, a 130-high picture holds 260 rows of pixels.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    const QPalette& palette = widget.palette();
    picture.fill(palette.color(QPalette::Base));

    QPainter painter(&picture);
    painter.setFont(widget.font());
    painter.setPen(palette.color(QPalette::Mid));
    // Shrinking the rectangle by one keeps the right and bottom edges of the 1 px border inside
    // the pixmap.
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));

    const QStyle* style = widget.style();
    const QIcon folderIcon = style->standardIcon(QStyle::SP_DirIcon, nullptr, &widget);
    const QIcon fileIcon = style->standardIcon(QStyle::SP_FileIcon, nullptr, &widget);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const int top = kMargin + int(i) * kRowHeight;
        const int left = kMargin + row.depth * kIndent;
        const int middle = top + kRowHeight / 2;
        if (row.depth > 0) {
            // The branch line from the parent's icon down to this row.
            int parent = int(i) - 1;
            // The walk always stops, because row 0 is shallower than any row with depth above 0.
            // For the "Files" row (i = 2, depth 1), row 1 has the same depth and is skipped, so
            // the parent is row 0.
            while (rows[parent].depth >= row.depth)
                --parent;
            // This is the bottom of the parent's icon. The icon is centred in its row, so it ends
            // at the row top + (22 + 16) / 2, which is 19 px down.
            const int parentTop = kMargin + parent * kRowHeight + (kRowHeight + kIcon) / 2;
            // The vertical line runs down the middle of the parent's icon: the parent's left edge
            // is one indent back, plus half the icon's width.
            const int x = left - kIndent + kIcon / 2;
            painter.setPen(palette.color(QPalette::Mid));
            painter.drawLine(x, parentTop + 1, x, middle);
            // The horizontal stub stops 3 px short of this row's icon.
            painter.drawLine(x, middle, left - 3, middle);
        }
        (row.isFolder ? folderIcon : fileIcon)
            .paint(&painter, QRect(left, top + (kRowHeight - kIcon) / 2, kIcon, kIcon));
        painter.setPen(palette.color(QPalette::Text));
        // The text starts 6 px after the icon. The rectangle's generous width is clipped by the
        // pixmap, so long names are cut at the edge.
        painter.drawText(QRect(left + kIcon + 6, top, size.width(), kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, row.name);
    }
    return picture;
}
