#pragma once

#include <functional>

class QPrinter;
class QWidget;

// The desktop's print dialogs. Tests install hooks that answer instead of a
// person: choosing a PDF file as the printer, looking at the preview's pages.

struct PrintHooks
{
    // The print dialog: true to print on the printer as chosen.
    std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    // The preview window; paint draws the pages on the printer it is given.
    std::function<void(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint)>
        preview;
    // The page set-up dialog: true when the user confirmed.
    std::function<bool(QPrinter& printer, QWidget* parent)> setUpPage;
};

// A member left empty brings back the desktop's own dialog for it.
void SetPrintHooks(PrintHooks hooks);

bool ChoosePrinter(QPrinter& printer, QWidget* parent);
void ShowPrintPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint);
bool SetUpPage(QPrinter& printer, QWidget* parent);

// A report printed to a file holds the safe's texts: the file is made for its
// owner alone (mode 0600) before anything is written into it. False when it
// could not be made so; printing to a printer needs nothing.
bool PrepareOutputFile(QPrinter& printer);
