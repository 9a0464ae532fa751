/*
 * Opens the desktop's print, preview and page set-up dialogs unless a test hook for that dialog is
 * installed, in which case the hook answers and no window appears. PrepareOutputFile is separate:
 * it makes a PDF target file owner-only before anything is printed into it.
 */
#include "platform/PrintDialogs.h"

#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// One hook set per process, held in a function-local static so it exists before the first call
// that needs it.
PrintHooks& hooks()
{
    static PrintHooks installed;
    return installed;
}

} // namespace

void SetPrintHooks(PrintHooks installed)
{
    hooks() = std::move(installed);
}

bool ChoosePrinter(QPrinter& printer, QWidget* parent)
{
    if (hooks().choosePrinter)
        return hooks().choosePrinter(printer, parent);
    QPrintDialog dialog(&printer, parent);
    // The report prints every page; a selection of rows is not offered.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

void ShowPrintPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint)
{
    if (hooks().preview) {
        hooks().preview(printer, parent, paint);
        return;
    }
    QPrintPreviewDialog dialog(&printer, parent);
    // The preview calls paint each time it needs the pages, handing it the printer to draw on.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    dialog.resize(900, 700);
    dialog.exec();
}

bool SetUpPage(QPrinter& printer, QWidget* parent)
{
    if (hooks().setUpPage)
        return hooks().setUpPage(printer, parent);
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool PrepareOutputFile(QPrinter& printer)
{
    const QString path = printer.outputFileName();
    // Printing to a printer, or to a PDF without a file name, needs no preparation and counts as
    // success.
    if (printer.outputFormat() != QPrinter::PdfFormat || path.isEmpty())
        return true;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    // Opening for writing creates the file with owner-only rights when it is new; an existing file
    // gets them from setPermissions below.
    if (!file.open(QIODevice::WriteOnly, ownerOnly))
        return false;
    return file.setPermissions(ownerOnly);
}
