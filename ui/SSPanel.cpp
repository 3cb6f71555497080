// SSPanel: painting and the fill percentage of the 3-D panel.
#include "ui/SSPanel.h"

#include "ui/ClassicLook.h"

#include <QPainter>
#include <QRegion>

namespace tollmark {

// Paints a bevelled panel that shows either a caption or a fill gauge. The setters store their
// value, cut to range in some cases, and a repaint follows; paintEvent then works from the outside
// in, shrinking one rectangle past each bevel and using what is left for the text or the gauge.
SSPanel::SSPanel(QWidget *parent) : QWidget(parent), m_floodColor(vbColor(0x00800000))
{
    setFont(classicFont());
    setClassicColours(this, VbLightGrey, VbBlack);
}

void SSPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void SSPanel::setBevelOuter(int bevel)
{
    m_bevelOuter = bevel;
    update();
}

void SSPanel::setBevelInner(int bevel)
{
    m_bevelInner = bevel;
    update();
}

void SSPanel::setBevelWidth(int width)
{
    m_bevelWidth = qBound(0, width, 30);
    update();
}

void SSPanel::setBorderWidth(int width)
{
    m_borderWidth = qBound(0, width, 30);
    update();
}

void SSPanel::setBackColor(std::uint32_t vbColour)
{
    // No update() is needed here, since a changed palette makes Qt repaint the widget.
    QPalette p = palette();
    p.setColor(QPalette::Window, vbColor(vbColour));
    setPalette(p);
}

void SSPanel::setForeColor(std::uint32_t vbColour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, vbColor(vbColour));
    setPalette(p);
}

void SSPanel::setFloodType(int type)
{
    m_floodType = qBound(0, type, 4);
    update();
}

void SSPanel::setFloodColor(std::uint32_t vbColour)
{
    m_floodColor = vbColor(vbColour);
    update();
}

void SSPanel::setFloodShowPercent(bool show)
{
    m_floodShowPercent = show;
    update();
}

bool SSPanel::setFloodPercent(long long percent)
{
    // Tested before the cast to int, so that a huge value cannot wrap into the range: 4294967346
    // would otherwise become 50.
    if (percent < 0 || percent > 100)
        return false;
    if (m_floodPercent != percent) {
        m_floodPercent = static_cast<int>(percent);
        update();
    }
    return true;
}

void SSPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, palette().color(QPalette::Window));
    if (m_bevelOuter != BevelNone) {
        drawBevel(painter, r, m_bevelWidth, m_bevelOuter == BevelRaised);
        r.adjust(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    }
    if (m_bevelInner != BevelNone) {
        // The border is the gap between the two bevels, so its width has no effect without an
        // inner one. With both bevels and the default widths, a panel 200 wide leaves 200 - 2 - 6
        // - 2 = 190 for its content.
        r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
        drawBevel(painter, r, m_bevelWidth, m_bevelInner == BevelRaised);
        r.adjust(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    }
    const QColor text =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setFont(font());

    if (m_floodType == FloodNone) {
        painter.setPen(text);
        painter.drawText(r.adjusted(1, 0, -1, 0), Qt::AlignCenter | Qt::TextWordWrap, m_caption);
        return;
    }

    // The gauge: the filled part in the flood colour. The figure is drawn once over each part:
    // in the text colour over the empty part and in its inverse over the fill, as classic gauges
    // invert it, so that it reads the same on either side of the edge.
    QRect fill = r;
    // Multiplied before dividing, as percent / 100 alone would be 0 below 100. The result is
    // rounded down: 190 pixels at 33 percent give 62.
    const int w = r.width() * m_floodPercent / 100;
    const int h = r.height() * m_floodPercent / 100;
    switch (m_floodType) {
    case FloodLeftToRight:
        fill.setWidth(w);
        break;
    case FloodRightToLeft:
        // QRect's right() is the last column inside, hence the + 1: with columns 5 to 194 and w
        // 62, the fill starts at 133 and covers 62 columns.
        fill.setLeft(r.right() + 1 - w);
        break;
    case FloodTopToBottom:
        fill.setHeight(h);
        break;
    case FloodBottomToTop:
        fill.setTop(r.bottom() + 1 - h);
        break;
    default:
        break;
    }
    if (m_floodPercent == 0)
        fill = QRect();
    painter.fillRect(fill, m_floodColor);
    // With the percentage switched off, the caption takes its place and is inverted over the fill
    // in the same way.
    const QString figure =
        m_floodShowPercent ? QString::number(m_floodPercent) + QLatin1Char('%') : m_caption;
    const QColor inverse(255 - text.red(), 255 - text.green(), 255 - text.blue());
    painter.save();
    painter.setClipRegion(QRegion(r).subtracted(QRegion(fill)));
    painter.setPen(text);
    painter.drawText(r, Qt::AlignCenter, figure);
    if (!fill.isEmpty()) {
        // This replaces the clip set above instead of narrowing it, so the second drawing reaches
        // only the fill.
        painter.setClipRect(fill);
        painter.setPen(inverse);
        painter.drawText(r, Qt::AlignCenter, figure);
    }
    painter.restore();
}

} // namespace tollmark
