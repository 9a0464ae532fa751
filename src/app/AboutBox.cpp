/*
 * Builds the Help → About message: the version compiled in through TESSARIN_VERSION ("unknown"
 * without it), and a details text of licence lines and the Qt, connector and client library
 * versions, shown as an information message titled with the application name.
 */
#include "app/AboutBox.h"

#include "platform/MessageBoxes.h"
#include "storage/ClientLibraries.h"

#include <QStringList>
#include <QtGlobal>

#ifndef TESSARIN_VERSION
#define TESSARIN_VERSION "unknown"
#endif

QString ProgramVersion()
{
    return QStringLiteral(TESSARIN_VERSION);
}

QString AboutDetails()
{
    QStringList lines;
    // Each entry becomes one line of the details; the empty QString makes a blank line, and Qt's
    // runtime version stands beside the one it was built against.
    lines << QStringLiteral("The desktop client of your organisation's shared, encrypted password safe.")
          << QStringLiteral("Licensed for use within your organisation. All rights reserved.") << QString()
          << QStringLiteral("Qt %1 (built with %2)")
                 .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))
          << QString::fromStdString(ConnectorVersion())
          << QStringLiteral("MariaDB Connector/C %1").arg(QString::fromStdString(ClientLibraryVersion()));
    return lines.join(QLatin1Char('\n'));
}

void ShowAbout(QWidget* parent)
{
    MessageRequest about { parent, QStringLiteral("%1 %2").arg(ApplicationTitle(), ProgramVersion()),
                           QStringLiteral("About %1").arg(ApplicationTitle()), MessageIcon::Information };
    about.details = AboutDetails();
    ShowMessage(about);
}
