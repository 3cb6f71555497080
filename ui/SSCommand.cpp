// SSCommand: painting of the 3-D button and the index of its clicks.
#include "ui/SSCommand.h"

#include "ui/ClassicLook.h"

#include <QPainter>

namespace tollmark {

SSCommand::SSCommand(QWidget *parent, int index) : QAbstractButton(parent), m_index(index)
{
    setFont(classicFont());
    setClassicColours(this, VbLightGrey, VbBlack);
    setFocusPolicy(Qt::StrongFocus);
    if (index >= 0)
        setProperty("index", index);
    connect(this, &QAbstractButton::clicked, this, [this] { emit indexClicked(m_index); });
}

void SSCommand::setBevelWidth(int width)
{
    width = qBound(0, width, 10);
    if (width == m_bevelWidth)
        return;
    m_bevelWidth = width;
    update();
}

QSize SSCommand::sizeHint() const
{
    return fontMetrics().size(Qt::TextShowMnemonic, text()) +
           QSize(12 + 2 * m_bevelWidth, 8 + 2 * m_bevelWidth);
}

void SSCommand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, palette().color(QPalette::Button));
    // The black outline of a classic button, then the bevel inside it; pressed, the bevel turns
    // inward and the caption moves one pixel down and to the right.
    painter.setPen(vbColor(VbBlack));
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const bool pressed = isDown() || (isCheckable() && isChecked());
    if (pressed)
        drawBevel(painter, inner, qMax(1, m_bevelWidth / 2), false);
    else
        drawBevel(painter, inner, m_bevelWidth, true);

    QRect textRect = inner.adjusted(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    if (pressed)
        textRect.translate(1, 1);
    painter.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(textRect, flags, text());
    } else {
        // Disabled captions are engraved: white shadow, grey text.
        painter.setPen(vbColor(VbWhite));
        painter.drawText(textRect.translated(1, 1), flags, text());
        painter.setPen(vbColor(VbDarkGrey));
        painter.drawText(textRect, flags, text());
    }
    if (hasFocus()) {
        QRect focus = painter.boundingRect(textRect, flags, text()).adjusted(-2, -1, 2, 1);
        focus = focus.intersected(textRect);
        painter.setPen(QPen(vbColor(VbBlack), 1, Qt::DotLine));
        painter.drawRect(focus.adjusted(0, 0, -1, -1));
    }
}

} // namespace tollmark
