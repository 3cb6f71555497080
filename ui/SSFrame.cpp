// SSFrame: painting of the 3-D group frame.
#include "ui/SSFrame.h"

#include "ui/ClassicLook.h"

#include <QPainter>

namespace tollmark {

// Paints a group frame from its caption, shadow style, font and palette. The setters store a value
// and ask for a repaint, and paintEvent then draws in a fixed order: background, two rectangles
// one pixel apart, caption.
SSFrame::SSFrame(QWidget *parent) : QWidget(parent)
{
    setFont(classicFont());
    setClassicColours(this, VbLightGrey, VbBlack);
}

void SSFrame::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void SSFrame::setShadowStyle(int style)
{
    // Any number other than Raised is stored as Inset.
    m_shadowStyle = style == Raised ? Raised : Inset;
    update();
}

void SSFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(font());
    const QFontMetrics fm(font());
    // With a caption the top line runs through the middle of the text: a font height of 16 puts it
    // at y 8.
    const int lineY = m_caption.isEmpty() ? 0 : fm.height() / 2;
    const QRect box = rect().adjusted(0, lineY, -1, -1);
    // An engraved line is a dark line with a white one beside it; embossed is the reverse.
    const QColor first = vbColor(m_shadowStyle == Inset ? VbDarkGrey : VbWhite);
    const QColor second = vbColor(m_shadowStyle == Inset ? VbWhite : VbDarkGrey);
    painter.setPen(first);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(second);
    painter.drawRect(box.adjusted(1, 1, 0, 0));
    if (m_caption.isEmpty())
        return;
    const int textLeft = 8;
    const QRect textRect(textLeft, 0, fm.horizontalAdvance(m_caption) + 4, fm.height());
    // Wipes both lines behind the caption, so it must come after the rectangles and before the
    // text.
    painter.fillRect(textRect, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}

} // namespace tollmark
