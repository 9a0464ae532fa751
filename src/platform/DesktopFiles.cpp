/*
 * Routes every file chooser and every desktop open through one static DesktopFileHooks. Each
 * function uses the installed hook when that member is set, and otherwise falls back to the Qt
 * file dialogs or QDesktopServices. SetDesktopFileHooks replaces all the hooks at once.
 */
#include "platform/DesktopFiles.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

DesktopFileHooks& installed()
{
    // A function-local static, built on first use and kept until exit.
    static DesktopFileHooks hooks;
    return hooks;
}

QStringList desktopChooseFiles(QWidget* parent, const QString& caption, const QString& filter, bool many)
{
    if (many)
        return QFileDialog::getOpenFileNames(parent, caption, {}, filter);
    const QString file = QFileDialog::getOpenFileName(parent, caption, {}, filter);
    // The single-file dialog reports a cancel as an empty string; it is turned into an empty list
    // here to match the multi-file form.
    return file.isEmpty() ? QStringList() : QStringList { file };
}

QStringList chooseFiles(QWidget* parent, const QString& caption, const QString& filter, bool many)
{
    if (const auto& choose = installed().chooseFiles)
        return choose(parent, caption, filter, many);
    return desktopChooseFiles(parent, caption, filter, many);
}

} // namespace

void SetDesktopFileHooks(DesktopFileHooks hooks)
{
    installed() = std::move(hooks);
}

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter)
{
    // value(0) gives an empty string when the list is empty, that is, on cancel.
    return chooseFiles(parent, caption, filter, false).value(0);
}

QStringList ChooseFilesToOpen(QWidget* parent, const QString& caption, const QString& filter)
{
    return chooseFiles(parent, caption, filter, true);
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultSuffix)
{
    if (const auto& choose = installed().chooseSaveFile)
        return choose(parent, caption, filter, defaultSuffix);
    // The fallback save dialog starts in the user's documents folder; the open dialogs pass no
    // folder.
    QFileDialog dialog(parent, caption, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString ChooseFolder(QWidget* parent, const QString& caption)
{
    if (const auto& choose = installed().chooseFolder)
        return choose(parent, caption);
    return QFileDialog::getExistingDirectory(parent, caption);
}

bool OpenWithDesktop(const QUrl& url)
{
    if (const auto& open = installed().open)
        return open(url);
    return QDesktopServices::openUrl(url);
}
