/*
 * Tags dialogs with a dynamic property, and searches the visible top-level windows for a tagged
 * dialog.
 */
#include "platform/EditingDialogs.h"

#include <QApplication>
#include <QDialog>

namespace {

constexpr char kEditingProperty[] = "tessarinEditingDialog";

} // namespace

void MarkAsEditingDialog(QDialog* dialog)
{
    if (dialog)
        dialog->setProperty(kEditingProperty, true);
}

bool IsEditingDialog(const QDialog* dialog)
{
    return dialog && dialog->property(kEditingProperty).toBool();
}

bool IsEditingDialogOpen()
{
    // Only top-level widgets are searched, so a marked dialog counts only while it is shown as its
    // own window.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        const auto* dialog = qobject_cast<const QDialog*>(window);
        if (dialog && dialog->isVisible() && IsEditingDialog(dialog))
            return true;
    }
    return false;
}
