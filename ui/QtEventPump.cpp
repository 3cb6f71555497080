// QtEventPump: processEvents through the dispatcher, with a short sleep when idle.
#include "ui/QtEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace tollmark {

void QtEventPump::DoEvents()
{
    QCoreApplication::sendPostedEvents();
    bool dispatched = false;
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        dispatched = dispatcher->processEvents(QEventLoop::AllEvents);
    if (!dispatched && m_idleMicroseconds > 0)
        QThread::usleep(static_cast<unsigned long>(m_idleMicroseconds));
}

} // namespace tollmark
