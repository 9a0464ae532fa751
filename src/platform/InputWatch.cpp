/*
 * Installs itself as an application-wide event filter for its lifetime, and emits InputSeen for
 * left clicks, pointer moves and key presses.
 */
#include "platform/InputWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

CInputWatch::CInputWatch(QObject* parent)
    : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CInputWatch::~CInputWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CInputWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit InputSeen();
        break;
    case QEvent::MouseMove:
    case QEvent::KeyPress:
        emit InputSeen();
        break;
    default:
        break;
    }
    // Events are only observed, never consumed; the base filter passes them on to their targets.
    return QObject::eventFilter(watched, event);
}
