// ClassicLook: colours, fonts and twips geometry on Qt.
#include "ui/ClassicLook.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace tollmark {

// Turns packed colour numbers, point sizes and twips into Qt colours, fonts and pixel rectangles,
// and paints window frames with them. The two geometry functions ask screenTwips() for the scale
// on each call, so a changed DPI counts from the next call on. drawClassicFrame() works from the
// outside in: outline, thick border with one drawBevel() ring, then the caption bar. Both painting
// functions hand the painter back in the state they got it.
QColor vbColor(std::uint32_t value)
{
    // Red sits in the low byte, the reverse of Qt's own QRgb order: 0x00800000 gives red 0, green
    // 0, blue 128. The top byte is dropped.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QFont classicFont(double points)
{
    // The classic face first, then faces of about its width; where none is installed the system's
    // sans serif, narrowed where it has a condensed face, so captions fit the designed sizes.
    static const QStringList narrowFaces = {
        QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Arial"),         QStringLiteral("Liberation Sans"),
        QStringLiteral("Nimbus Sans"),   QStringLiteral("Helvetica")};
    // Worked out once, on the first call, and kept for the life of the program; fonts installed
    // later don't change the choice.
    static const bool haveNarrow = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString &face : narrowFaces)
            if (installed.contains(face))
                return true;
        return false;
    }();
    QFont font;
    if (haveNarrow) {
        font.setFamilies(narrowFaces);
    } else {
        // This replaces the whole font, so the size, weight and slant are set after the branch and
        // hold for both cases.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStretch(QFont::SemiCondensed);
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

Twips screenTwips()
{
    if (auto *screen = QGuiApplication::primaryScreen())
        return Twips(screen->logicalDotsPerInch());
    return Twips(96.0);
}

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height)
{
    const Twips t = screenTwips();
    widget->setGeometry(t.toPixels(left), t.toPixels(top), t.toPixels(width), t.toPixels(height));
}

QRect twipsGeometry(const QWidget *widget)
{
    const Twips t = screenTwips();
    const QRect g = widget->geometry();
    return QRect(t.fromPixels(g.x()), t.fromPixels(g.y()), t.fromPixels(g.width()),
                 t.fromPixels(g.height()));
}

void setClassicColours(QWidget *widget, std::uint32_t back, std::uint32_t fore)
{
    // Starts from the widget's present palette, so roles not named below keep their colours.
    QPalette p = widget->palette();
    // Window, Base and Button all get the back colour because plain widgets, text boxes and
    // buttons each fill from a different role. Without a group argument setColor() covers the
    // disabled state too, so the grey has to be set afterwards.
    p.setColor(QPalette::Window, vbColor(back));
    p.setColor(QPalette::Base, vbColor(back));
    p.setColor(QPalette::Button, vbColor(back));
    p.setColor(QPalette::WindowText, vbColor(fore));
    p.setColor(QPalette::Text, vbColor(fore));
    p.setColor(QPalette::ButtonText, vbColor(fore));
    // A disabled control shows its text grey, as the classic system's grey text does, so that a
    // button that cannot be used looks it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, vbColor(VbDarkGrey));
    widget->setPalette(p);
    // Without this a child widget would not fill itself with the Window colour, and its parent
    // would show through.
    widget->setAutoFillBackground(true);
}

} // namespace tollmark

#include <QPainter>
#include <QRegion>

namespace tollmark {

void drawBevel(QPainter &painter, const QRect &rect, int width, bool raised)
{
    const QColor light = vbColor(VbWhite);
    const QColor dark = vbColor(VbDarkGrey);
    const QColor topLeft = raised ? light : dark;
    const QColor bottomRight = raised ? dark : light;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < width; ++i) {
        // Ring i lies i pixels further in on all four sides. With a 6 pixel wide rect and width 4
        // the rings are 6, 4 and 2 wide; the fourth would be 0, so the loop stops there.
        const QRect r = rect.adjusted(i, i, -i, -i);
        if (r.width() <= 0 || r.height() <= 0)
            break;
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
        // Drawn second, so the top right and bottom left corner pixels take this colour.
        painter.setPen(bottomRight);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    painter.restore();
}

void drawClassicFrame(QPainter &painter, const QSize &outer, bool doubleBorder,
                      const QString &caption, bool active)
{
    const int border = classicBorderPixels(doubleBorder);
    const int bar = caption.isEmpty() ? 0 : ClassicCaptionPixels;
    const QRect all(QPoint(0, 0), outer);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(vbColor(VbBlack));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1 to
    // stay inside the window.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    if (border > 1) {
        // The border's ring only: inside it the window's own background shows.
        const QRegion ring = QRegion(all.adjusted(1, 1, -1, -1)) -
                             QRegion(all.adjusted(border - 1, border - 1, 1 - border, 1 - border));
        painter.setClipRegion(ring);
        painter.fillRect(all, vbColor(VbLightGrey));
        painter.setClipping(false);
        drawBevel(painter, all.adjusted(1, 1, -1, -1), 1, true);
        painter.setPen(vbColor(VbBlack));
        // With a border of 4 this line falls on pixel 3 from each edge: black at 0, bevel at 1,
        // grey at 2, black at 3.
        painter.drawRect(all.adjusted(border - 1, border - 1, -border, -border));
    }
    if (bar > 0) {
        // One row less than the bar, 19 of 20 pixels, leaves the last row for the black line under
        // the caption.
        const QRect strip(border, border, outer.width() - 2 * border, bar - 1);
        painter.fillRect(strip, active ? vbColor(0x00800000) : vbColor(VbWhite));
        painter.setPen(vbColor(VbBlack));
        painter.drawLine(strip.left(), strip.bottom() + 1, strip.right(), strip.bottom() + 1);
        QFont font = classicFont();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(active ? vbColor(VbWhite) : vbColor(VbBlack));
        painter.drawText(strip, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    painter.restore();
}

} // namespace tollmark
