/*
 * Checks CRecordReport's layout by giving it a RecordingCanvas that stores every text, box, line
 * and icon with the page it fell on. The positions are then checked against the report's own
 * Margin, LineHeight, PrintableWidth and kSheetTop. Page geometry comes from a Sheet, a QPdfWriter
 * on an in-memory buffer set to A4 at 600 dpi, and its metrics measure the text in the flow tests.
 * The slots cover the header on each page, table cells and wrapping, the detail sheet for one
 * record, a note spanning pages, and a canvas that refuses a page. One slot writes a real PDF and
 * reads it back as text through pdftotext.
 */
#include "workspace/RecordReport.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The record reports as drawn: what lands where on which page, read from a
// recording of the drawing and, once, from a PDF file read back as text.
namespace {

// One recorded drawing call: the page current at the time, what kind of thing was drawn, and
// where. Text, colour and alignment are filled only by the calls that have them and stay default
// otherwise.
struct Drawn
{
    enum Kind
    {
        Text,
        Box,
        Line,
        Icon,
    };
    int page;
    Kind kind;
    QRectF rect;
    QString text;
    QColor colour;
    Qt::Alignment alignment;
};

// Paints nothing: each call appends a Drawn to items in call order, so tests can check the order
// of drawing as well as positions.
class RecordingCanvas : public CReportCanvas
{
public:
    std::vector<Drawn> items;
    // The page the report last began; anything drawn before a BeginPage call is filed under page
    // 1.
    int page = 1;
    // BeginPage refuses any number above this, which lets a test make the report run out of pages.
    int pagesAllowed = 1000;

    bool BeginPage(int number) override
    {
        if (number > pagesAllowed)
            return false;
        page = number;
        return true;
    }
    void DrawText(const QRectF& rect, const QString& text, Qt::Alignment alignment) override
    {
        items.push_back({ page, Drawn::Text, rect, text, {}, alignment });
    }
    void DrawBox(const QRectF& rect, const QColor& colour) override
    {
        items.push_back({ page, Drawn::Box, rect, {}, colour, {} });
    }
    void DrawLine(const QPointF& from, const QPointF& to) override
    {
        // A line is kept as the rectangle its two ends span, so for a horizontal rule top() is its
        // y and left() and right() are its ends.
        items.push_back({ page, Drawn::Line, QRectF(from, to), {}, {}, {} });
    }
    void DrawIcon(const QRectF& rect, const QIcon&) override
    {
        items.push_back({ page, Drawn::Icon, rect, {}, {}, {} });
    }

    // Text items of one page in the order drawn; the tests rely on the title and the page number
    // being the first two.
    std::vector<Drawn> TextsOn(int onPage) const
    {
        std::vector<Drawn> texts;
        for (const Drawn& item : items) {
            if (item.page == onPage && item.kind == Drawn::Text)
                texts.push_back(item);
        }
        return texts;
    }
    // Returns the first text item with exactly this text on any page, or null, so tests use texts
    // that occur once.
    const Drawn* Find(const QString& text) const
    {
        for (const Drawn& item : items) {
            if (item.kind == Drawn::Text && item.text == text)
                return &item;
        }
        return nullptr;
    }
};

const QString kTitle = QStringLiteral("Tessarin Enterprise Print Report for ann");

// A4 at 600 dots per inch, no margins of its own.
class Sheet
{
public:
    // m_buffer is declared before m_writer, so it is constructed first and exists when the writer
    // takes its address. The writer then works without any file on disk.
    Sheet()
        : m_writer(&m_buffer)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_writer.setResolution(600);
        m_writer.setPageSize(QPageSize(QPageSize::A4));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    // Page geometry in the writer's device units for a 10-point DejaVu Sans; a positive height
    // replaces the page height, while zero or less keeps A4's.
    ReportPage Page(double height = 0) const
    {
        ReportPage page = ReportPage::Of(m_writer, QFont(QStringLiteral("DejaVu Sans"), 10));
        if (height > 0)
            page.height = height;
        return page;
    }
    // Measures with the writer as paint device, so widths come in the same 600 dpi units the
    // report lays out in.
    QFontMetricsF Metrics() const
    {
        return QFontMetricsF(QFont(QStringLiteral("DejaVu Sans"), 10), &m_writer);
    }

private:
    QBuffer m_buffer;
    QPdfWriter m_writer;
};

// The widest of the three labels is "A much longer label:", which sets the label column that
// detailSheet checks.
ReportRecord sampleRecord(const QString& note)
{
    ReportRecord record;
    record.title = QStringLiteral("Bank of Somewhere");
    record.groupName = QStringLiteral("Alpha");
    record.fields = { { QStringLiteral("User Name:"), QStringLiteral("ann") },
                      { QStringLiteral("Password:"), QStringLiteral("****") },
                      { QStringLiteral("A much longer label:"), QStringLiteral("x") } };
    record.note = note;
    return record;
}

} // namespace

class TestRecordReport : public QObject
{
    Q_OBJECT

private slots:
    void everyPageHasTheHeader()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        // The callback fills one row's cells and returns whether that row exists: rows 0 to 299
        // return true, and row 300 is the first refused, giving 300 rows.
        report.PrintTable(1, [](int row, QStringList& cells) {
            cells << QStringLiteral("row %1").arg(row);
            return row < 300;
        });
        QVERIFY(report.PageCount() >= 3);
        // The canvas stays on the last page begun, which matches the page count when no page was
        // refused.
        QCOMPARE(canvas.page, report.PageCount());
        const double width = sheet.Page().width;
        // At 600 dpi a 300-unit margin is half an inch on each side, so the printable width is the
        // page width less 600.
        QCOMPARE(report.Margin(), 300.0); // half an inch at 600 dpi
        QCOMPARE(report.PrintableWidth(), width - 600);
        for (int page = 1; page <= report.PageCount(); ++page) {
            const std::vector<Drawn> texts = canvas.TextsOn(page);
            QVERIFY(texts.size() >= 3);
            QCOMPARE(texts[0].text, kTitle);
            QCOMPARE(texts[0].rect.left(), report.Margin());
            QCOMPARE(texts[0].alignment, Qt::AlignLeft);
            QCOMPARE(texts[1].text, QStringLiteral("Page %1").arg(page));
            QCOMPARE(texts[1].alignment, Qt::AlignRight);
            QCOMPARE(texts[1].rect.right(), width - report.Margin());
            auto rule = std::find_if(canvas.items.begin(), canvas.items.end(), [page](const Drawn& item) {
                return item.page == page && item.kind == Drawn::Line;
            });
            QVERIFY(rule != canvas.items.end());
            // The rule lies one and a half lines down, below the title and page number; the sheet
            // itself starts at three lines, as checked below.
            QCOMPARE(rule->rect.top(), 1.5 * report.LineHeight());
            QCOMPARE(rule->rect.left(), report.Margin());
            QCOMPARE(rule->rect.right(), width - report.Margin());
            // Nothing of the sheet runs into the header or off the page.
            for (std::size_t i = 2; i < texts.size(); ++i) {
                QVERIFY(texts[i].rect.top() >= 3 * report.LineHeight());
                QVERIFY(texts[i].rect.bottom() <= sheet.Page().height);
            }
        }
        // Every row once, in order, over the pages.
        QStringList rows;
        for (const Drawn& item : canvas.items) {
            if (item.kind == Drawn::Text && item.text.startsWith(QLatin1String("row ")))
                rows << item.text;
        }
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.front(), QStringLiteral("row 0"));
        QCOMPARE(rows.back(), QStringLiteral("row 299"));
    }

    void tableCells()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        // Forty "word"s joined by spaces are far too wide for a third of the page, so the middle
        // cell must wrap.
        const QString longWords = QStringLiteral("word ").repeated(40).trimmed();
        const std::vector<QStringList> rows { { "a", "b", "c" }, { "d", longWords, "f" }, { "g", "h", "i" } };
        report.PrintTable(3, [&rows](int row, QStringList& cells) {
            if (row >= int(rows.size()))
                return false;
            cells = rows[std::size_t(row)];
            return true;
        });
        // The three columns share the printable width equally, and each cell's text is narrower by
        // the column gap, which is half a line.
        const double column = report.PrintableWidth() / 3;
        const double line = report.LineHeight();
        // The first table row is expected five lines below kSheetTop.
        const double firstRow = CRecordReport::kSheetTop + 5 * line;
        for (int i = 0; i < 3; ++i) {
            const Drawn* cell = canvas.Find(rows[0][i]);
            QVERIFY(cell);
            QCOMPARE(cell->rect.left(), report.Margin() + i * column);
            QCOMPARE(cell->rect.width(), column - report.ColumnGap());
            QCOMPARE(report.ColumnGap(), report.LineHeight() / 2);
            QCOMPARE(cell->rect.top(), firstRow);
        }
        // The long cell takes several lines; the next row starts under its last.
        int wordLines = 0;
        for (const Drawn& item : canvas.items)
            wordLines += item.kind == Drawn::Text && item.text.startsWith(QLatin1String("word"));
        QVERIFY(wordLines > 1);
        QCOMPARE(canvas.Find(QStringLiteral("d"))->rect.top(), firstRow + line);
        // Row "g" starts under every line of row "d"; with 3 word lines, for example, it sits at
        // firstRow + 4 lines.
        QCOMPARE(canvas.Find(QStringLiteral("g"))->rect.top(), firstRow + (1 + wordLines) * line);
    }

    void noRowsNoTable()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        report.PrintTable(3, [](int, QStringList&) { return false; });
        QCOMPARE(report.PageCount(), 1);
        // With no rows, page 1 holds only the title and page number, with no column texts.
        QCOMPARE(canvas.TextsOn(1).size(), std::size_t(2)); // the header only
    }

    void flow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("widthInM"); // the cell's width in widths of "M"
        QTest::addColumn<QStringList>("lines");
        // Empty text still gives one line, an empty one.
        QTest::newRow("empty") << QString() << 10 << QStringList { "" };
        QTest::newRow("fits") << "ab cd" << 10 << QStringList { "ab cd" };
        // "\r\n" counts as a single break, and the empty line between two breaks is kept.
        QTest::newRow("line breaks kept") << "ab\ncd\r\n\nef" << 10 << QStringList { "ab", "cd", "", "ef" };
        QTest::newRow("word to the next line") << "MMM MMM MMM" << 7 << QStringList { "MMM MMM", "MMM" };
        // A word wider than the cell is cut into cell-wide pieces: ten Ms at four per line give 4,
        // 4 and 2.
        QTest::newRow("word wider than the cell")
            << "MMMMMMMMMM" << 4 << QStringList { "MMMM", "MMMM", "MM" };
        // The long word is not cut to fill the rest of the "M" line; it starts a line of its own
        // and is then cut.
        QTest::newRow("long word after a short one") << "M MMMMMM" << 4 << QStringList { "M", "MMMM", "MM" };
        QTest::newRow("blanks collapse") << "ab    cd" << 10 << QStringList { "ab cd" };
    }

    void flow()
    {
        QFETCH(QString, text);
        QFETCH(int, widthInM);
        QFETCH(QStringList, lines);
        Sheet sheet;
        const QFontMetricsF metrics = sheet.Metrics();
        // A hair more than the M's, so that rounding does not decide.
        const double width = metrics.horizontalAdvance(QString(widthInM, QLatin1Char('M'))) + 0.5;
        QCOMPARE(CRecordReport::Flow(text, width, metrics), lines);
    }

    void detailSheet()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        report.PrintDetails(sampleRecord(QStringLiteral("first line\nsecond line")));
        const double line = report.LineHeight();
        const double top = CRecordReport::kSheetTop;
        const double margin = report.Margin();

        auto box = std::find_if(canvas.items.begin(), canvas.items.end(),
                                [](const Drawn& item) { return item.kind == Drawn::Box; });
        QVERIFY(box != canvas.items.end());
        // The title band is a light grey box two lines high across the printable width, five lines
        // under kSheetTop, with the icon inside it.
        QCOMPARE(box->rect, QRectF(margin, top + 5 * line, report.PrintableWidth(), 2 * line));
        QCOMPARE(box->colour, QColor(235, 235, 235));
        auto icon = std::find_if(canvas.items.begin(), canvas.items.end(),
                                 [](const Drawn& item) { return item.kind == Drawn::Icon; });
        QVERIFY(icon != canvas.items.end() && box->rect.contains(icon->rect));
        const Drawn* title = canvas.Find(QStringLiteral("Bank of Somewhere"));
        QVERIFY(title);
        // The title is centred vertically in the band and starts right of the icon.
        QCOMPARE(title->rect.center().y(), box->rect.center().y());
        QVERIFY(title->rect.left() > icon->rect.right());

        // Labels in a column as wide as the widest label and 3 units.
        const double labels = sheet.Metrics().horizontalAdvance(QStringLiteral("A much longer label:"));
        // Every value starts at the same x however short its label, so the values form one column.
        const double valueLeft = margin + labels + report.LabelGap();
        // The group comes first as a row of its own, then the fields in their given order, one
        // line each from seven lines under kSheetTop.
        const QString rows[][2] = { { "Group:", "Alpha" },
                                    { "User Name:", "ann" },
                                    { "Password:", "****" },
                                    { "A much longer label:", "x" } };
        for (int row = 0; row < 4; ++row) {
            const Drawn* label = canvas.Find(rows[row][0]);
            const Drawn* value = canvas.Find(rows[row][1]);
            QVERIFY2(label && value, qPrintable(rows[row][0]));
            QCOMPARE(label->rect.top(), top + (7 + row) * line);
            QCOMPARE(label->rect.left(), margin);
            QCOMPARE(value->rect.top(), label->rect.top());
            QCOMPARE(value->rect.left(), valueLeft);
        }
        QCOMPARE(canvas.Find(QStringLiteral("Note:"))->rect.top(), top + 11 * line);
        QCOMPARE(canvas.Find(QStringLiteral("first line"))->rect.top(), top + 12 * line);
        QCOMPARE(canvas.Find(QStringLiteral("first line"))->rect.width(), report.PrintableWidth());
        QCOMPARE(canvas.Find(QStringLiteral("second line"))->rect.top(), top + 13 * line);
    }

    void noNoteNoNoteLabel()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        ReportRecord record = sampleRecord({});
        record.fields.clear();
        report.PrintDetails(record);
        QVERIFY(!canvas.Find(QStringLiteral("Note:")));
        QCOMPARE(canvas.Find(QStringLiteral("Alpha"))->rect.top(),
                 CRecordReport::kSheetTop + 7 * report.LineHeight());
    }

    void longNoteRunsOntoFollowingPages()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        QStringList noteLines;
        // 160 note lines are more than one page holds, so the note must go on to later pages.
        for (int i = 1; i <= 160; ++i)
            noteLines << QStringLiteral("note line %1").arg(i);
        report.PrintDetails(sampleRecord(noteLines.join(QLatin1Char('\n'))));
        QVERIFY(report.PageCount() >= 2);
        QStringList printed;
        for (int page = 1; page <= report.PageCount(); ++page) {
            const std::vector<Drawn> texts = canvas.TextsOn(page);
            QCOMPARE(texts[0].text, kTitle);
            QCOMPARE(texts[1].text, QStringLiteral("Page %1").arg(page));
            for (std::size_t i = 2; i < texts.size(); ++i) {
                QVERIFY(texts[i].rect.bottom() <= sheet.Page().height);
                if (texts[i].text.startsWith(QLatin1String("note line")))
                    printed << texts[i].text;
            }
            if (page > 1) // the sheet goes on under the header
                QCOMPARE(texts[2].rect.top(), 3 * report.LineHeight());
        }
        // Every note line is printed once and in order across the pages.
        QCOMPARE(printed, noteLines);
    }

    void refusedPageEndsTheReport()
    {
        Sheet sheet;
        RecordingCanvas canvas;
        // Only page 1 may be begun, so the report's request for page 2 is refused.
        canvas.pagesAllowed = 1;
        CRecordReport report(canvas, sheet.Page(), kTitle);
        int asked = 0;
        report.PrintTable(1, [&asked](int row, QStringList& cells) {
            ++asked;
            cells << QStringLiteral("row %1").arg(row);
            return row < 1000;
        });
        QVERIFY(report.Failed());
        QCOMPARE(report.PageCount(), 1);
        // The callback is asked fewer than 1000 times, so the report stops pulling rows once a
        // page is refused.
        QVERIFY(asked < 1000);
    }

    void pdfReadsBack()
    {
        // pdftotext comes from poppler-utils; without it the test is skipped, not failed.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed (poppler-utils)");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report.pdf"));
        int pages = 0;
        {
            QPdfWriter writer(path);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A4));
            const QFont font(QStringLiteral("DejaVu Sans"), 10);
            QPainter painter(&writer);
            painter.setFont(font);
            CPainterCanvas canvas(painter, writer);
            CRecordReport report(canvas, ReportPage::Of(writer, font), kTitle);
            report.PrintTable(2, [](int row, QStringList& cells) {
                cells << QStringLiteral("name %1").arg(row) << QStringLiteral("value %1").arg(row);
                return row < 150;
            });
            pages = report.PageCount();
        }
        QVERIFY(pages >= 2);
        QProcess process;
        // "-layout" keeps the page's horizontal layout, so a row's two cells stay on one line
        // separated by spaces, as the regular expressions below expect; "-" sends the text to
        // standard output.
        process.start(pdftotext, { QStringLiteral("-layout"), path, QStringLiteral("-") });
        QVERIFY(process.waitForFinished(30000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        // pdftotext ends each page with a form feed, so splitting on it gives one text per page.
        const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);
        for (int page = 1; page <= pages; ++page) {
            QVERIFY(pageTexts[page - 1].contains(kTitle));
            QVERIFY(pageTexts[page - 1].contains(QStringLiteral("Page %1").arg(page)));
        }
        QVERIFY(pageTexts[0].contains(QRegularExpression(QStringLiteral("name 0 +value 0"))));
        QVERIFY(pageTexts.back().contains(QRegularExpression(QStringLiteral("name 149 +value 149"))));
    }
};

QTEST_MAIN(TestRecordReport)
#include "TestRecordReport.moc"
