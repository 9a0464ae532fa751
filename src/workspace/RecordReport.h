#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

// Where the report draws: a printer, a PDF file, or a recording that tests read.
// Coordinates are device units of the page's printable area.
class CReportCanvas
{
public:
    virtual ~CReportCanvas() = default;
    // Page 1 is already begun; false when the device refused another page.
    virtual bool BeginPage(int number) = 0;
    // One line of text, vertically centred in the rectangle.
    virtual void DrawText(const QRectF& rect, const QString& text, Qt::Alignment alignment) = 0;
    virtual void DrawBox(const QRectF& rect, const QColor& colour) = 0; // filled and outlined
    virtual void DrawLine(const QPointF& from, const QPointF& to) = 0;
    virtual void DrawIcon(const QRectF& rect, const QIcon& icon) = 0;
};

// Draws on a painter that is active on a paged device (printer, PDF writer).
class CPainterCanvas : public CReportCanvas
{
public:
    CPainterCanvas(QPainter& painter, QPagedPaintDevice& device);
    bool BeginPage(int number) override;
    void DrawText(const QRectF& rect, const QString& text, Qt::Alignment alignment) override;
    void DrawBox(const QRectF& rect, const QColor& colour) override;
    void DrawLine(const QPointF& from, const QPointF& to) override;
    void DrawIcon(const QRectF& rect, const QIcon& icon) override;

private:
    QPainter& m_painter;
    QPagedPaintDevice& m_device;
};

// What a page holds, in device units: its size, the resolution and the font
// the report's lines are measured in.
struct ReportPage
{
    QFont font;
    double dpiX = 0;
    double width = 0;
    double height = 0;
    const QPaintDevice* metricsDevice = nullptr;

    static ReportPage Of(const QPaintDevice& device, const QFont& font);
};

// One record of the detail sheet, its texts ready to print.
struct ReportRecord
{
    QIcon icon;
    QString title; // field 1
    QString groupName;
    struct Line
    {
        QString label;
        QString text;
    };
    std::vector<Line> fields; // the non-empty fields 2 to 10
    QString note;
};

// The record reports: a table of rows or the detail sheet of one record, laid
// out on one continuous sheet that runs over as many pages as it needs. Every
// page carries the header (the report's title at the left, "Page n" at the
// right, a rule below); the sheet's top lies kSheetTop units under the top of
// the first page, and the following pages take up the sheet under their header.
//
// Texts flow inside their cells: line breaks are kept, words go left to right,
// a word that does not fit the rest of a line starts the next one and a word
// wider than the cell is broken at the last character that fits. A line that
// would pass the bottom of a page goes to the next page.
class CRecordReport
{
public:
    static constexpr double kSheetTop = 100;
    // Space between table columns and after the detail sheet's labels: the
    // larger of these few device units and half a line, since a few dots of a
    // printer are no visible space at all.
    static constexpr double kColumnGap = 2;
    static constexpr double kLabelGap = 3;
    double ColumnGap() const;
    double LabelGap() const;
    static const QColor kBoxColour;

    CRecordReport(CReportCanvas& canvas, const ReportPage& page, QString title);

    // Rows of cells of equal width (the cells of a row as many as the columns).
    void PrintTable(int columnCount, const std::function<bool(int row, QStringList& cells)>& rowAt);
    void PrintDetails(const ReportRecord& record);

    int PageCount() const { return m_page; }
    bool Failed() const { return m_failed; }

    double Margin() const { return m_margin; }
    double PrintableWidth() const { return m_printableWidth; }
    double LineHeight() const { return m_lineHeight; }

    // The lines a text takes in a cell of that width.
    static QStringList Flow(const QString& text, double width, const QFontMetricsF& metrics);

private:
    void DrawHeader();
    // Moves to the next line, onto the next page when it would not fit; false
    // when the device refused the page.
    bool NextLine();
    bool FitLine();
    double SheetY(int row) const;

    CReportCanvas& m_canvas;
    ReportPage m_pageSize;
    QString m_title;
    double m_margin = 0;
    double m_printableWidth = 0;
    double m_lineHeight = 0;
    double m_y = 0; // the top of the next line on the current page
    int m_page = 1;
    bool m_failed = false;
};
