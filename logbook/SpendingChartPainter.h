// SpendingChartPainter: draws a spending chart with Qt's painter, on a window or into SVG and PNG.
#pragma once

#include "common/CurrencyFormat.h"
#include "logbook/SpendingChart.h"

#include <QColor>
#include <QRectF>
#include <QSize>

#include <string>

class QPainter;

namespace tollmark {

// The size a chart is drawn at in a file: pixels of a PNG, user units of an SVG.
inline constexpr QSize SpendingChartSize{800, 450};

// The colours that tell the parts of a chart apart, in a picture and for anyone reading it back.
struct SpendingChartColors
{
    static QColor bar() { return QColor(0x3d, 0x6f, 0xa8); }
    // The current month's bar, and the outline from what it holds up to the estimate.
    static QColor currentBar() { return QColor(0x2e, 0x8b, 0x57); }
    static QColor estimate() { return QColor(0xd3, 0x54, 0x00); }
    static QColor limit() { return QColor(0xc0, 0x20, 0x20); }
};

// Draws the chart into `area` of the painter's device: a title, an axis of amounts in `money`'s
// format, one bar a month or kind with its amount, the limit as a line across, and the estimate
// as a dashed outline over the current month's bar (by kind: a dashed line across), with a key
// below. Bars are drawn as rectangles from the zero line, so their heights are proportional to
// the amounts.
void paintSpendingChart(QPainter &painter, const QRectF &area, const SpendingChart &chart,
                        const CurrencyFormat &money);

// The chart as an SVG document (Qt's SVG generator) and as a PNG image, of SpendingChartSize.
// Both need a QGuiApplication, for the fonts.
std::string spendingChartSvg(const SpendingChart &chart, const CurrencyFormat &money);
std::string spendingChartPng(const SpendingChart &chart, const CurrencyFormat &money);

} // namespace tollmark
