// ModalDriver: answers the next modal dialog from inside its event loop, as a user would.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace tollmark {

// Polls for the modal dialog from a timer and hands it to `act` once; the dialog's own event
// loop runs the timer, so a test can click a button of a box that blocks the test's code.
inline void whenModalShown(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 2000)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    timer->start();
}

} // namespace tollmark
