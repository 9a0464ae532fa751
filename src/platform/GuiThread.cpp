/*
 * Runs a callable on the main thread, and from any other thread waits until it has run there.
 */
#include "platform/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool IsGuiThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()>& work)
{
    if (IsGuiThread()) {
        work();
        return;
    }
    // The blocking call keeps this frame, and with it the captured reference, alive until work has
    // run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}
