// ClassicLook: the fonts, colours and twips geometry the windows are described in, applied to Qt.
#pragma once

#include "common/Twips.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <cstdint>

class QWidget;

namespace tollmark {

// The classic colour value &H00BBGGRR& (blue in the high byte) as a colour.
QColor vbColor(std::uint32_t value);
inline constexpr std::uint32_t VbLightGrey = 0x00C0C0C0;
inline constexpr std::uint32_t VbDarkGrey = 0x00808080;
inline constexpr std::uint32_t VbWhite = 0x00FFFFFF;
inline constexpr std::uint32_t VbBlack = 0x00000000;

// "MS Sans Serif" at `points` (8.25 is the classic default); where that face is missing the
// system's sans serif takes its place.
QFont classicFont(double points = 8.25);

// The twips scale of the primary screen's logical DPI (96 DPI without a screen).
Twips screenTwips();

// Places `widget` at left/top/width/height twips inside its parent.
void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height);
// The widget's place inside its parent, in twips.
QRect twipsGeometry(const QWidget *widget);

// Sets a widget's background (filled) and text colours; text of a disabled control is grey.
void setClassicColours(QWidget *widget, std::uint32_t back, std::uint32_t fore);

} // namespace tollmark

class QPainter;

namespace tollmark {

// Draws a 3-D bevel `width` pixels wide just inside `rect`: white on the top and left edges and
// dark grey on the bottom and right when raised, the other way round when inset.
void drawBevel(QPainter &painter, const QRect &rect, int width, bool raised);

// The classic window frame: a border of 1 pixel (single) or 4 pixels (double), and below its top
// edge a caption bar 20 pixels high when the caption is not empty.
inline constexpr int ClassicCaptionPixels = 20;
inline constexpr int classicBorderPixels(bool doubleBorder)
{
    return doubleBorder ? 4 : 1;
}
// Draws that frame around the client area of a window whose outer size is `outer`: the border,
// and the caption bar with `caption` centred in bold, white on dark blue while the window is
// active, black on white while it is not (the classic colours of both states).
void drawClassicFrame(QPainter &painter, const QSize &outer, bool doubleBorder,
                      const QString &caption, bool active);

} // namespace tollmark
