/*
 * Registers the compiled-in resources once, through a static initialised by a lambda, before the
 * icon is loaded from them.
 */
#include "resources/Resources.h"

#include <QtGlobal>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(resources);
}

void InitGuiResources()
{
    static const bool done = [] {
        initResourcesOnce();
        return true;
    }();
    (void)done;
}

QIcon ApplicationIcon()
{
    InitGuiResources();
    return QIcon(QStringLiteral(":/tessarin/icons/tessarin.svg"));
}
