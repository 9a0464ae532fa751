// Printing from the main view: the list as a table report (on a printer or in
// the preview), the selected record as a detail sheet, and the page set-up.

#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "platform/PrintDialogs.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "workspace/ColumnLayout.h"
#include "workspace/RecordReport.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTableView>

namespace {

// The list's columns a table report prints: type, group, fields 1 to 10 and
// the note. The icon and the attachment columns are pictures.
bool isPrintedColumn(int column)
{
    // A range test: every RecordColumn value from Type to Note prints, so any column that must not
    // print has to lie outside that range.
    return column >= RecordColumn::Type && column <= RecordColumn::Note;
}

// The font of the report in points, so that it prints at the size the list shows.
QFont reportFont(QFont font)
{
    // A font sized in pixels reports a point size of -1 or 0, so the report falls back to 10
    // points.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(10);
    return font;
}

} // namespace

QPrinter& CTessarinDesktopView::Printer()
{
    // The printer is created once and kept, so settings from the print dialog, page set-up and
    // preview carry over between commands.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

QString CTessarinDesktopView::ReportTitle() const
{
    const CUserItem* user = User();
    QString title = LoadString(StringId::ReportHeader);
    // Each replace fills the first "%s" still left, so the application name goes into the first
    // one and the user name into the second.
    title.replace(title.indexOf(QLatin1String("%s")), 2, LoadString(StringId::ApplicationName));
    title.replace(title.indexOf(QLatin1String("%s")), 2, user ? FromCp1252(user->GetUserName()) : QString());
    return title;
}

bool CTessarinDesktopView::BeginPainting(QPainter& painter, QPrinter& printer)
{
    // Short-circuit: painting starts only if the output file could be prepared. The message names
    // the file when there is one, otherwise the printer.
    if (PrepareOutputFile(printer) && painter.begin(&printer))
        return true;
    const QString target
        = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    ShowMessage(this, LoadString(StringId::PrintFailed).arg(target), MessageIcon::Warning);
    return false;
}

bool CTessarinDesktopView::MayPrint()
{
    const CUserItem* user = User();
    // Without a signed-in user, printing is refused the same way as a missing right.
    if (user && user->CanDo(Permission::KindData, Permission::Print, nullptr))
        return true;
    ShowMessage(this, RefusalMessage(Refusal::PrintRecord));
    return false;
}

void CTessarinDesktopView::DrawListReport(QPrinter& printer)
{
    QPainter painter;
    if (!BeginPainting(painter, printer))
        return;
    // The wait cursor is set only after painting began, so the early return above leaves no cursor
    // to restore.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QFont font = reportFont(ListFont());
    painter.setFont(font);
    CPainterCanvas canvas(painter, printer);
    CRecordReport report(canvas, ReportPage::Of(printer, font), ReportTitle());

    std::vector<int> sections;
    // Only sections whose RecordColumn passes isPrintedColumn are kept. The row callback reuses
    // this list for every row.
    for (int section = 0; section < m_listModel->ColumnCount(); ++section) {
        if (isPrintedColumn(m_listModel->ColumnAt(section)))
            sections.push_back(section);
    }
    const std::vector<CRecord*>& rows = m_listModel->Rows();
    // The callback is asked for rows 0, 1, 2 and so on, and returning false ends the table. Each
    // true row pushes one cell per kept section, matching the count passed in.
    report.PrintTable(int(sections.size()), [&](int row, QStringList& cells) {
        if (row >= int(rows.size()))
            return false;
        for (const int section : sections) {
            // The note cell is taken from the record itself instead of from the model's display
            // text.
            if (m_listModel->ColumnAt(section) == RecordColumn::Note)
                cells.push_back(FromCp1252(rows[std::size_t(row)]->GetNote()));
            else
                cells.push_back(m_listModel->data(m_listModel->index(row, section)).toString());
        }
        return true;
    });
    painter.end();
    QGuiApplication::restoreOverrideCursor();
}

void CTessarinDesktopView::DrawRecordReport(QPrinter& printer, const CRecord& record)
{
    QPainter painter;
    if (!BeginPainting(painter, printer))
        return;
    const QFont font = reportFont(ListFont());
    painter.setFont(font);
    CPainterCanvas canvas(painter, printer);
    CRecordReport report(canvas, ReportPage::Of(printer, font), ReportTitle());

    const CDatabaseObj& database = m_app.GetDatabase();
    const CTypeItem* type = database.GetTypes().FindType(record.GetTypeUID());
    // hide is passed to every GetFieldText call, so the sheet follows the view's masking state.
    const bool hide = !m_unmasked;
    ReportRecord sheet;
    sheet.icon = m_icons.Icon(record.GetIcon());
    sheet.title = FromCp1252(record.GetFieldText(0, hide));
    sheet.groupName = FromCp1252(database.GetGroups().GetNameOf(record.GetGroupUID()));
    // Field 0 is already the sheet's title, so the loop starts at 1 and skips fields without text.
    for (int field = 1; field < kFieldCount; ++field) {
        if (record.HasFieldText(field))
            sheet.fields.push_back({ FromCp1252(record.GetFieldLabel(field, type, true)),
                                     FromCp1252(record.GetFieldText(field, hide)) });
    }
    sheet.note = FromCp1252(record.GetNote());
    report.PrintDetails(sheet);
    painter.end();
}

void CTessarinDesktopView::PrintList()
{
    // The view check comes before the right, so outside the list view every user sees the same
    // message.
    if (m_presentation != List) {
        ShowMessage(this, LoadString(StringId::PrintListViewOnly));
        return;
    }
    if (!MayPrint())
        return;
    if (ChoosePrinter(Printer(), window()))
        DrawListReport(Printer());
}

void CTessarinDesktopView::PreviewList()
{
    // Looking is not printing: the preview needs no right.
    if (m_presentation != List) {
        ShowMessage(this, LoadString(StringId::PrintPreviewListViewOnly));
        return;
    }
    // The preview calls DrawListReport on the printer it supplies each time it needs the pages
    // drawn.
    ShowPrintPreview(Printer(), window(), [this](QPrinter* printer) { DrawListReport(*printer); });
}

void CTessarinDesktopView::PrintSelectedRecord()
{
    PrintRecordSheet(GetSelectedRecord());
}

void CTessarinDesktopView::PrintRecordSheet(CRecord* record)
{
    // The right is checked before the null test, so with nothing selected a user without the right
    // still sees the refusal.
    if (!MayPrint())
        return;
    if (!record)
        return;
    if (ChoosePrinter(Printer(), window()))
        DrawRecordReport(Printer(), *record);
}

void CTessarinDesktopView::SetUpPrinterPage()
{
    SetUpPage(Printer(), window());
}
