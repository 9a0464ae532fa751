#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// Every file and folder chooser of the client, and every file or folder handed
// to the desktop to open, goes through these, so that tests can give the
// answers and see what would have been opened instead of a person clicking.

struct DesktopFileHooks
{
    // Files to read: one (many false) or several; empty when cancelled.
    std::function<QStringList(QWidget* parent, const QString& caption, const QString& filter, bool many)>
        chooseFiles;
    // A file to write, the desktop's dialog having asked before replacing one;
    // empty when cancelled. A name typed without an ending gets defaultSuffix.
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter,
                          const QString& defaultSuffix)>
        chooseSaveFile;
    // A folder; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption)> chooseFolder;
    // Opens a file with its default program or a folder in the file manager.
    std::function<bool(const QUrl& url)> open;
};

// Installs the hooks; a member left empty (or a default-made struct) brings
// back the desktop's own dialogs and opener for it.
void SetDesktopFileHooks(DesktopFileHooks hooks);

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter);
QStringList ChooseFilesToOpen(QWidget* parent, const QString& caption, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultSuffix);
QString ChooseFolder(QWidget* parent, const QString& caption);
bool OpenWithDesktop(const QUrl& url);
