/*
 * Lays out record reports as one continuous sheet that runs over pages, drawing through the
 * CReportCanvas interface, which CPainterCanvas implements on a QPainter over a paged device. The
 * CRecordReport constructor derives a half-inch margin, the printable width and a whole-unit line
 * height from the page, then draws page 1's header. PrintTable and PrintDetails place each line in
 * the same way: FitLine moves to a new page and redraws the header when the line would pass the
 * bottom, and NextLine advances by one line height. Flow wraps the texts. Once the device refuses
 * a page, m_failed stops all further drawing.
 */
#include "workspace/RecordReport.h"

#include "resources/Strings.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

const QColor CRecordReport::kBoxColour(235, 235, 235);

namespace {

// Line heights on the sheet: the first table row, the detail sheet's box (two
// rows high) and its group row, and where the sheet goes on under the header
// of the pages after the first.
constexpr int kFirstRow = 5;
// The detail sheet's title box spans rows 5 and 6, so the group row at 7 leaves one blank row
// below it.
constexpr int kBoxRows = 2;
constexpr int kGroupRow = 7;
constexpr double kRuleBelowHeader = 1.5;
// The header's rule lies at 1.5 line heights, so pages after the first resume at 3 line heights,
// below the rule.
constexpr int kContinuedRow = 3;

// The longest start of the word that fits, at least one character so that
// every line takes something.
qsizetype fittingLength(const QString& word, double width, const QFontMetricsF& metrics)
{
    // This is a binary search over prefix lengths. low starts at 1, so even a single character
    // wider than the cell is taken. Rounding middle up keeps the loop from stalling once low
    // equals middle. For a six-letter word where four letters fit: middle 4 fits (low 4), middle 5
    // does not (high 4), and the result is 4.
    qsizetype low = 1;
    qsizetype high = word.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(word.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

CPainterCanvas::CPainterCanvas(QPainter& painter, QPagedPaintDevice& device)
    : m_painter(painter)
    , m_device(device)
{
}

bool CPainterCanvas::BeginPage(int)
{
    // The page number is not used; the device numbers its own pages.
    return m_device.newPage();
}

void CPainterCanvas::DrawText(const QRectF& rect, const QString& text, Qt::Alignment alignment)
{
    // TextSingleLine keeps line breaks from splitting the text, since Flow has already cut it into
    // lines.
    m_painter.drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

void CPainterCanvas::DrawBox(const QRectF& rect, const QColor& colour)
{
    m_painter.save();
    m_painter.setPen(colour);
    m_painter.setBrush(colour);
    m_painter.drawRect(rect);
    m_painter.restore();
}

void CPainterCanvas::DrawLine(const QPointF& from, const QPointF& to)
{
    m_painter.save();
    // A hairline is one device dot: next to invisible at a printer's resolution.
    m_painter.setPen(QPen(Qt::black, std::max(1.0, m_device.logicalDpiX() / 150.0)));
    m_painter.drawLine(from, to);
    m_painter.restore();
}

void CPainterCanvas::DrawIcon(const QRectF& rect, const QIcon& icon)
{
    // The icon's largest picture, scaled to the rectangle: painted at its own
    // size it would be a speck at a printer's resolution.
    const QPixmap picture = icon.pixmap(QSize(256, 256));
    if (!picture.isNull())
        m_painter.drawPixmap(rect, picture, QRectF(picture.rect()));
}

ReportPage ReportPage::Of(const QPaintDevice& device, const QFont& font)
{
    return { font, double(device.logicalDpiX()), double(device.width()), double(device.height()), &device };
}

CRecordReport::CRecordReport(CReportCanvas& canvas, const ReportPage& page, QString title)
    : m_canvas(canvas)
    , m_pageSize(page)
    , m_title(std::move(title))
{
    const QFontMetricsF metrics(page.font, page.metricsDevice);
    // The margin is half the horizontal resolution, that is half an inch; at least 1 unit of
    // printable width keeps later divisions and cell widths positive.
    m_margin = page.dpiX / 2;
    m_printableWidth = std::max(1.0, page.width - 2 * m_margin);
    // Rounding up puts every line on a whole device unit, so rows do not drift as they accumulate.
    m_lineHeight = std::ceil(metrics.lineSpacing());
    DrawHeader();
    // With a line height of 50, the first row starts at 100 + 5 × 50 = 350.
    m_y = SheetY(kFirstRow);
}

double CRecordReport::SheetY(int row) const
{
    // Rows are counted from kSheetTop, which is only meaningful on the first page.
    return kSheetTop + row * m_lineHeight;
}

void CRecordReport::DrawHeader()
{
    const QRectF line(m_margin, 0, m_printableWidth, m_lineHeight);
    m_canvas.DrawText(line, m_title, Qt::AlignLeft);
    // The page number replaces "%d" in the loaded string.
    m_canvas.DrawText(line,
                      LoadString(StringId::ReportPage).replace(QLatin1String("%d"), QString::number(m_page)),
                      Qt::AlignRight);
    const double ruleY = kRuleBelowHeader * m_lineHeight;
    m_canvas.DrawLine({ m_margin, ruleY }, { m_margin + m_printableWidth, ruleY });
}

double CRecordReport::ColumnGap() const
{
    // With a line height of 50 the gap is 25 units; the constant only wins for lines under 4
    // units.
    return std::max(kColumnGap, m_lineHeight / 2);
}

double CRecordReport::LabelGap() const
{
    return std::max(kLabelGap, m_lineHeight / 2);
}

bool CRecordReport::FitLine()
{
    if (m_failed)
        return false;
    // A page too short for a single line below its header still takes one.
    if (m_y + m_lineHeight <= m_pageSize.height || m_y <= kContinuedRow * m_lineHeight)
        return true;
    // A refused page sets m_failed for good, so every later FitLine returns false and nothing more
    // is drawn.
    if (!m_canvas.BeginPage(m_page + 1)) {
        m_failed = true;
        return false;
    }
    ++m_page;
    DrawHeader();
    m_y = kContinuedRow * m_lineHeight;
    return true;
}

bool CRecordReport::NextLine()
{
    // Only advances m_y; any page break happens in FitLine before the next line is drawn.
    m_y += m_lineHeight;
    return !m_failed;
}

QStringList CRecordReport::Flow(const QString& text, double width, const QFontMetricsF& metrics)
{
    QStringList lines;
    QString normalised = text;
    // CRLF is replaced first, so a lone CR left afterwards becomes a single break rather than two.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalised.replace(QLatin1Char('\t'), QLatin1Char(' '));
    for (const QString& paragraph : normalised.split(QLatin1Char('\n'))) {
        QString line;
        // SkipEmptyParts drops runs of spaces, but an empty paragraph still reaches the push at
        // the end, so blank lines are kept and an empty text gives one empty line.
        for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.push_back(line);
            // An over-wide word is cut into chunks that fit, each on its own line; what remains
            // opens the next line.
            while (metrics.horizontalAdvance(word) > width) {
                const qsizetype length = fittingLength(word, width, metrics);
                lines.push_back(word.left(length));
                word.remove(0, length);
            }
            line = word;
        }
        lines.push_back(line);
    }
    return lines;
}

void CRecordReport::PrintTable(int columnCount, const std::function<bool(int row, QStringList& cells)>& rowAt)
{
    if (columnCount <= 0)
        return;
    const QFontMetricsF metrics(m_pageSize.font, m_pageSize.metricsDevice);
    // Columns are equal. With 4000 units and 4 columns, each is 1000 wide and its text cell is
    // 1000 minus the gap.
    const double columnWidth = m_printableWidth / columnCount;
    const double cellWidth = std::max(1.0, columnWidth - ColumnGap());
    QStringList cells;
    // rowAt fills cells and returns false to end the table; missing cells print empty and extra
    // cells are ignored.
    for (int row = 0; rowAt(row, cells); ++row) {
        std::vector<QStringList> flowed;
        // The row is as tall as its longest flowed cell, and at least one line.
        qsizetype height = 1;
        for (int column = 0; column < columnCount; ++column) {
            flowed.push_back(Flow(column < cells.size() ? cells[column] : QString(), cellWidth, metrics));
            height = std::max(height, flowed.back().size());
        }
        for (qsizetype line = 0; line < height; ++line) {
            // A tall row may continue on the next page; a refused page ends the whole table.
            if (!FitLine())
                return;
            for (int column = 0; column < columnCount; ++column) {
                if (line < flowed[std::size_t(column)].size())
                    m_canvas.DrawText(QRectF(m_margin + column * columnWidth, m_y, cellWidth, m_lineHeight),
                                      flowed[std::size_t(column)][line], Qt::AlignLeft);
            }
            NextLine();
        }
        cells.clear();
    }
}

void CRecordReport::PrintDetails(const ReportRecord& record)
{
    const QFontMetricsF metrics(m_pageSize.font, m_pageSize.metricsDevice);
    const double right = m_margin + m_printableWidth;

    // The title box: the record's icon and its first field.
    const QRectF box(m_margin, SheetY(kFirstRow), m_printableWidth, kBoxRows * m_lineHeight);
    // The box is drawn first so the icon and title paint over its fill.
    m_canvas.DrawBox(box, kBoxColour);
    const double iconSide = 1.5 * m_lineHeight;
    // The icon is 1.5 lines inside a 2-line box; with a line height of 50 that is 75 in 100, so
    // the inset is 12.5 on each side.
    const double inset = (box.height() - iconSide) / 2;
    m_canvas.DrawIcon(QRectF(box.left() + inset, box.top() + inset, iconSide, iconSide), record.icon);
    const double titleLeft = box.left() + 2 * inset + iconSide + m_lineHeight / 2;
    const double titleWidth = std::max(1.0, right - inset - titleLeft);
    // The title is cut with an ellipsis to the single line left of the right inset.
    m_canvas.DrawText(QRectF(titleLeft, box.top(), titleWidth, box.height()),
                      metrics.elidedText(record.title, Qt::ElideRight, titleWidth), Qt::AlignLeft);

    // Labels in a column as wide as the widest, values to the right of it.
    const QString groupLabel = LoadString(StringId::GroupColon);
    // The group label counts toward the label column's width, since it is printed first.
    double labelWidth = metrics.horizontalAdvance(groupLabel);
    for (const ReportRecord::Line& field : record.fields)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(field.label));
    const double valueLeft = m_margin + labelWidth + LabelGap();
    const double valueWidth = std::max(1.0, right - valueLeft);

    m_y = SheetY(kGroupRow);
    auto printLine = [&](const QString& label, const QString& text) {
        // The label goes only beside the first flowed line. When FitLine fails, only this call
        // returns, but later calls also stop because m_failed stays set.
        const QStringList lines = Flow(text, valueWidth, metrics);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!FitLine())
                return;
            if (i == 0)
                m_canvas.DrawText(QRectF(m_margin, m_y, labelWidth, m_lineHeight), label, Qt::AlignLeft);
            m_canvas.DrawText(QRectF(valueLeft, m_y, valueWidth, m_lineHeight), lines[i], Qt::AlignLeft);
            NextLine();
        }
    };
    printLine(groupLabel, record.groupName);
    for (const ReportRecord::Line& field : record.fields)
        printLine(field.label, field.text);

    // An empty note prints neither its heading nor any lines; otherwise the note runs across the
    // full printable width.
    if (record.note.isEmpty())
        return;
    if (!FitLine())
        return;
    m_canvas.DrawText(QRectF(m_margin, m_y, m_printableWidth, m_lineHeight), LoadString(StringId::NoteColon),
                      Qt::AlignLeft);
    NextLine();
    for (const QString& line : Flow(record.note, m_printableWidth, metrics)) {
        if (!FitLine())
            return;
        m_canvas.DrawText(QRectF(m_margin, m_y, m_printableWidth, m_lineHeight), line, Qt::AlignLeft);
        NextLine();
    }
}
