// ClassicBox: a toolkit box (message box, input box) in the classic frame it draws itself.
#pragma once

#include "ui/ClassicLook.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

namespace tollmark {

// The box draws the classic double border and caption bar around its contents, as the program's
// windows do, and asks the window manager for no frame: no window manager adds a minimise or
// maximise button to a box that must be answered (openbox puts them on every dialog, whatever the
// hints say), and without a window manager the box has its caption too. Dragging the caption bar
// moves it; Esc and the box's buttons answer it.
template <class Box> class ClassicBox : public Box
{
public:
    template <class... Args> explicit ClassicBox(Args &&...args) : Box(std::forward<Args>(args)...)
    {
        this->setWindowFlag(Qt::FramelessWindowHint, true);
        const int border = classicBorderPixels(true);
        this->setContentsMargins(border, border + ClassicCaptionPixels, border, border);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Box::paintEvent(event);
        QPainter painter(this);
        drawClassicFrame(painter, this->size(), true, this->windowTitle(), this->isActiveWindow());
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange)
            this->update();
        return Box::event(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const int border = classicBorderPixels(true);
        const QRect bar(border, border, this->width() - 2 * border, ClassicCaptionPixels);
        if (event->button() == Qt::LeftButton && bar.contains(event->position().toPoint())) {
            m_dragOffset = event->globalPosition().toPoint() - this->pos();
            return;
        }
        Box::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
            this->move(event->globalPosition().toPoint() - *m_dragOffset);
            return;
        }
        Box::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_dragOffset && event->button() == Qt::LeftButton) {
            m_dragOffset.reset();
            return;
        }
        Box::mouseReleaseEvent(event);
    }

private:
    std::optional<QPoint> m_dragOffset;
};

} // namespace tollmark
