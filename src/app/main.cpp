/*
 * Program entry: sets up Qt, its style, resources and icon, passes the arguments after the program
 * name to the application object, and runs the event loop only after start-up succeeded.
 */
#include "app/TessarinDesktopApp.h"
#include "platform/AppStyle.h"
#include "platform/TerminationSignals.h"
#include "resources/Resources.h"
#include "workspace/ApplicationLock.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarin Enterprise"));
    ApplyApplicationStyle(application);
    InitGuiResources();
    QApplication::setWindowIcon(ApplicationIcon());

    CTessarinDesktopApp app(QApplication::arguments().mid(1));
    // A stopped start-up, such as another running instance, exits with code 0.
    if (!app.InitInstance())
        return 0;
    QuitOnTerminationSignals();
    CApplicationLock::SetTopLoopLevel(1); // the loop exec() runs
    return application.exec();
}
