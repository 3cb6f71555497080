// SpendingChartPainter: the layout of a spending chart, its axis, bars, limit, estimate and key.
#include "logbook/SpendingChartPainter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tollmark {

namespace {

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// A step for the axis that is 1, 2, 2.5 or 5 times a power of ten and gives about five steps
// over `range` (in currency units).
double niceStep(double range)
{
    // The range must be above 0 for the logarithm. A range of 60 gives a rough step of 12 and a
    // power of 10; 1 * 10 is too small, so the step is 20.
    const double rough = range / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (rough <= m * power)
            return m * power;
    // Reached when the rough step lies above 5 times the power: a range of 37 gives 7.4, so the
    // step is 10.
    return 10 * power;
}

struct Scale
{
    double bottom, top; // the axis' ends, in currency units
    double plotTop, plotBottom;
    double y(double amount) const
    {
        return plotBottom - (amount - bottom) / (top - bottom) * (plotBottom - plotTop);
    }
};

// Where a label of `width` goes in `room`: at the side `alignment` names, or at the other end of
// the room where that side would cover something already drawn.
QRectF labelBox(const QRectF &room, double width, Qt::Alignment alignment,
                const std::vector<QRectF> &taken)
{
    // A side that is neither right nor left is taken as centred.
    auto at = [&](Qt::Alignment side) {
        const double x = side & Qt::AlignRight  ? room.right() - width
                         : side & Qt::AlignLeft ? room.left()
                                                : room.center().x() - width / 2;
        return QRectF(x, room.top(), width, room.height());
    };
    auto free = [&](const QRectF &box) {
        return std::none_of(taken.begin(), taken.end(),
                            [&](const QRectF &r) { return r.intersects(box); });
    };
    const QRectF first = at(alignment);
    // A centred label keeps its place even over something drawn, since moving it aside would part
    // it from the bar it belongs to.
    if (free(first) || (alignment & Qt::AlignHCenter))
        return first;
    const QRectF other = at(alignment & Qt::AlignRight ? Qt::AlignLeft : Qt::AlignRight);
    // With both ends covered the label goes where it was asked to, on its own white ground.
    return free(other) ? other : first;
}

// A label of the limit or the estimate, on a white ground so that it stays readable over a bar;
// its box is added to `taken`.
void drawMarkLabel(QPainter &painter, const QFontMetricsF &metrics, const QRectF &room,
                   Qt::Alignment alignment, const QString &label, const QColor &colour,
                   std::vector<QRectF> &taken)
{
    // The 6 extra pixels leave a margin of 3 on either side of the text. Labels give way to those
    // drawn before them, so the order of the calls decides which one moves.
    const QRectF box = labelBox(room, metrics.horizontalAdvance(label) + 6, alignment, taken);
    painter.fillRect(box, QColor(255, 255, 255, 220));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, label);
    taken.push_back(box);
}

} // namespace

void paintSpendingChart(QPainter &painter, const QRectF &area, const SpendingChart &chart,
                        const CurrencyFormat &money)
{
    // Paired with the restore at the end, so the caller's pen, brush, font and render hints come
    // back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);

    // Font sizes are set in pixels, the unit of the fixed distances below, so that text and layout
    // keep their proportions.
    QFont titleFont = painter.font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    QFont labelFont = painter.font();
    labelFont.setPixelSize(12);
    const QFontMetricsF titleMetrics(titleFont), labelMetrics(labelFont);
    const double line = labelMetrics.height();

    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    double top = area.top() + 10;
    painter.drawText(QRectF(area.left() + 12, top, area.width() - 24, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text(chart.title));
    top += titleMetrics.height() + 2;
    painter.setFont(labelFont);
    // Without a subtitle no line is reserved and the plot begins higher.
    if (!chart.subtitle.empty()) {
        painter.setPen(Qt::darkGray);
        // A long subtitle is cut in the middle, which keeps the start of the books' name and the
        // total at the end.
        painter.drawText(
            QRectF(area.left() + 12, top, area.width() - 24, line),
            Qt::AlignLeft | Qt::AlignVCenter,
            labelMetrics.elidedText(text(chart.subtitle), Qt::ElideMiddle, area.width() - 24));
        top += line;
    }
    top += line; // room for the amounts above the highest bar

    // The axis holds every bar, the zero line, the limit and the estimate.
    double low = 0, high = 0;
    for (const SpendingChart::Bar &bar : chart.bars) {
        low = std::min(low, bar.amount.toReal());
        high = std::max(high, bar.amount.toReal());
    }
    for (const std::optional<Currency> &mark : {chart.limit, chart.estimate})
        if (mark) {
            low = std::min(low, mark->toReal());
            high = std::max(high, mark->toReal());
        }
    // With nothing but zero amounts the range is taken as 1, which gives a step of 0.2. Both ends
    // of the axis are then 0 until the room added below raises the top to 0.2, so that Scale::y
    // does not divide by 0.
    const double step = niceStep(high > low ? high - low : 1.0);
    // Rounding both ends outwards to whole steps puts a tick on zero. Amounts from 0 to 40 give a
    // step of 10 and a top of 40; as that leaves less than 2.5 above the highest amount, the top
    // becomes 50. plotBottom stays 0 until the height of the names is known.
    Scale scale{std::floor(low / step) * step, std::ceil(high / step) * step, top, 0};
    // Room above the highest mark for its label.
    if (scale.top - high < step / 4)
        scale.top += step;

    QStringList ticks;
    double tickWidth = 0;
    // Rounded rather than truncated, since the division may come out just under a whole number and
    // the topmost tick would be lost.
    const int tickCount = static_cast<int>(std::lround((scale.top - scale.bottom) / step));
    for (int i = 0; i <= tickCount; ++i) {
        // An amount that Currency cannot hold gets an empty label, which keeps `ticks` in step
        // with the lines drawn later.
        const std::optional<Currency> amount = Currency::fromReal(scale.bottom + i * step);
        ticks << text(amount ? money.format(*amount) : std::string());
        tickWidth = std::max(tickWidth, labelMetrics.horizontalAdvance(ticks.back()));
    }

    // The labels are measured before this so that the plot starts to the right of the widest one.
    const double plotLeft = area.left() + 12 + tickWidth + 8;
    const double plotRight = area.right() - 16;
    // Counting at least one slot avoids a division by 0 when there are no bars.
    const std::size_t n = std::max<std::size_t>(chart.bars.size(), 1);
    const double slot = (plotRight - plotLeft) / static_cast<double>(n);

    // Names under the bars: across where they fit, else slanted; long ones are cut short.
    const double longest = 150;
    // Names count for at most `longest`, so one very long name cannot take the plot's height.
    double widest = 0;
    for (const SpendingChart::Bar &bar : chart.bars)
        widest =
            std::max(widest, std::min(longest, labelMetrics.horizontalAdvance(text(bar.label))));
    // One name that does not fit its slot, less a gap of 6, slants the whole row.
    const bool slanted = widest > slot - 6;
    const double slant = 35;
    // The height of a slanted box is its width times the sine plus its height times the cosine: a
    // name 100 wide and 15 high needs about 57 + 12 + 4 = 73 pixels.
    const double namesHeight =
        slanted ? widest * std::sin(slant * M_PI / 180) + line * std::cos(slant * M_PI / 180) + 4
                : line + 4;
    const double keyHeight = line + 10;
    // What the names and the key leave over is the plot; from here on scale.y() may be used.
    scale.plotBottom = area.bottom() - 10 - keyHeight - namesHeight;

    // The axis: amounts with light lines across.
    for (int i = 0; i <= tickCount; ++i) {
        const double y = scale.y(scale.bottom + i * step);
        painter.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1));
        painter.drawLine(QPointF(plotLeft, y), QPointF(plotRight, y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left() + 8, y - line / 2, tickWidth + 4, line),
                         Qt::AlignRight | Qt::AlignVCenter, ticks[i]);
    }

    const double zero = scale.y(0);
    std::vector<QRectF> taken; // the bars' amounts and the labels drawn, which labels avoid
    // Bars fill 70 percent of their slot, up to 90 pixels, so that a chart of one or two bars does
    // not turn into wide blocks.
    const double barWidth = std::min(slot * 0.7, 90.0);
    if (chart.bars.empty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(
            QRectF(plotLeft, scale.plotTop, plotRight - plotLeft, scale.plotBottom - scale.plotTop),
            Qt::AlignCenter, QStringLiteral("no records"));
    }
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        const SpendingChart::Bar &bar = chart.bars[i];
        const double centre = plotLeft + slot * (static_cast<double>(i) + 0.5);
        const double y = scale.y(bar.amount.toReal());
        const bool current = chart.currentBar && *chart.currentBar == i;
        painter.setPen(Qt::NoPen);
        painter.setBrush(current ? SpendingChartColors::currentBar() : SpendingChartColors::bar());
        // The smaller y is the upper edge whichever side of zero the amount is on, so a negative
        // amount hangs below the zero line and the rectangle's height does not become negative.
        painter.drawRect(
            QRectF(centre - barWidth / 2, std::min(y, zero), barWidth, std::abs(zero - y)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::black);
        const QString amount = text(money.format(bar.amount));
        // An amount wider than its slot is left out, as it would run into its neighbours; the axis
        // still shows its size.
        if (labelMetrics.horizontalAdvance(amount) <= slot) {
            // The amount stands beyond the bar's far end: above a positive bar, below a negative
            // one.
            const double at = bar.amount.raw() < 0 ? y + 2 : y - line - 2;
            const QRectF box(centre - slot / 2, at, slot, line);
            painter.drawText(box, Qt::AlignCenter, amount);
            const double w = labelMetrics.horizontalAdvance(amount);
            // The width of the text is noted, not that of the slot, so labels may still use the
            // free space beside it.
            taken.push_back(QRectF(centre - w / 2, at, w, line));
        }
        const QString name =
            labelMetrics.elidedText(text(bar.label), Qt::ElideRight, slanted ? longest : slot);
        if (slanted) {
            painter.save();
            // The origin moves to just below the bar's centre and the axes turn 35 degrees
            // anticlockwise. The right-aligned name thus ends at its bar and runs down to the
            // left, within the height set aside in namesHeight.
            painter.translate(centre + 4, scale.plotBottom + 4);
            painter.rotate(-slant);
            painter.drawText(QRectF(-longest - 4, 0, longest, line),
                             Qt::AlignRight | Qt::AlignVCenter, name);
            // Undoes the shift and the turn; otherwise the next bar would be drawn in this name's
            // coordinates.
            painter.restore();
        } else {
            painter.drawText(QRectF(centre - slot / 2, scale.plotBottom + 4, slot, line),
                             Qt::AlignCenter, name);
        }
    }
    // Drawn after the bars so that they do not cover the line they stand on.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(plotLeft, zero), QPointF(plotRight, zero));

    // The estimate: over the current month's bar from what it holds up to the estimate, or, by
    // kind, across the chart.
    if (chart.estimate) {
        const double y = scale.y(chart.estimate->toReal());
        QPen dashed(SpendingChartColors::estimate(), 2, Qt::DashLine);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        const QString label = text(money.format(*chart.estimate));
        if (chart.currentBar) {
            const double centre = plotLeft + slot * (static_cast<double>(*chart.currentBar) + 0.5);
            // The outline starts where the solid bar ends. The min and abs below also cover an
            // estimate lower than the amount already booked.
            const double from = scale.y(chart.bars[*chart.currentBar].amount.toReal());
            painter.drawRect(
                QRectF(centre - barWidth / 2, std::min(y, from), barWidth, std::abs(from - y)));
            // The room is two slots wide because the label is often wider than its bar; being
            // centred, it is not moved aside.
            drawMarkLabel(painter, labelMetrics,
                          QRectF(centre - slot, y - line - 2, 2 * slot, line), Qt::AlignHCenter,
                          label, SpendingChartColors::estimate(), taken);
        } else {
            painter.drawLine(QPointF(plotLeft, y), QPointF(plotRight, y));
            drawMarkLabel(painter, labelMetrics,
                          QRectF(plotLeft + 4, y - line - 1, plotRight - plotLeft, line),
                          Qt::AlignLeft, QStringLiteral("estimate ") + label,
                          SpendingChartColors::estimate(), taken);
        }
    }
    // Drawn after the estimate so that its label can avoid the estimate's: it tries the right end
    // first, then the left.
    if (chart.limit) {
        const double y = scale.y(chart.limit->toReal());
        painter.setPen(QPen(SpendingChartColors::limit(), 2));
        painter.drawLine(QPointF(plotLeft, y), QPointF(plotRight, y));
        drawMarkLabel(painter, labelMetrics,
                      QRectF(plotLeft, y - line - 1, plotRight - plotLeft - 4, line),
                      Qt::AlignRight, QStringLiteral("limit ") + text(money.format(*chart.limit)),
                      SpendingChartColors::limit(), taken);
    }

    // The key.
    double x = plotLeft;
    const double keyY = area.bottom() - 8 - line;
    // Draws one entry and moves `x` past it: 24 pixels for the sample and its gap, the text, and
    // 20 before the next entry. The order of the calls is therefore the order from left to right.
    auto key = [&](const QColor &colour, Qt::PenStyle style, bool filled, const QString &what) {
        if (filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(QRectF(x, keyY + line / 2 - 5, 18, 10));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(QPen(colour, 2, style));
            painter.drawLine(QPointF(x, keyY + line / 2), QPointF(x + 18, keyY + line / 2));
        }
        painter.setPen(Qt::black);
        const double w = labelMetrics.horizontalAdvance(what);
        painter.drawText(QRectF(x + 24, keyY, w + 2, line), Qt::AlignLeft | Qt::AlignVCenter, what);
        x += 24 + w + 20;
    };
    key(SpendingChartColors::bar(), Qt::SolidLine, true, QStringLiteral("spent"));
    if (chart.currentBar)
        key(SpendingChartColors::currentBar(), Qt::SolidLine, true,
            QStringLiteral("this month so far"));
    if (chart.estimate)
        key(SpendingChartColors::estimate(), Qt::DashLine, false, text(chart.estimateLabel));
    // The limit keeps its entry even when there is none, so that the missing line is explained.
    key(SpendingChartColors::limit(), Qt::SolidLine, false,
        chart.limit ? QStringLiteral("spending limit") : QStringLiteral("no spending limit set"));
    painter.restore();
}

std::string spendingChartSvg(const SpendingChart &chart, const CurrencyFormat &money)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Size, resolution, view box and titles have to be set before a painter starts on the
    // generator.
    svg.setSize(SpendingChartSize);
    svg.setResolution(96); // a pixel of the picture is a pixel of a screen
    svg.setViewBox(QRect(QPoint(0, 0), SpendingChartSize));
    svg.setTitle(text(chart.title));
    svg.setDescription(text(chart.subtitle));
    {
        // The inner block ends the painter before the buffer is read, because the generator writes
        // the document out when painting ends.
        QPainter painter(&svg);
        paintSpendingChart(painter, QRectF(QPointF(0, 0), SpendingChartSize), chart, money);
    }
    return buffer.data().toStdString();
}

std::string spendingChartPng(const SpendingChart &chart, const CurrencyFormat &money)
{
    QImage image(SpendingChartSize, QImage::Format_RGB32);
    // A new QImage has undefined pixels.
    image.fill(Qt::white);
    {
        // The painter has to be gone before the image is saved, hence the inner block.
        QPainter painter(&image);
        paintSpendingChart(painter, QRectF(QPointF(0, 0), SpendingChartSize), chart, money);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data().toStdString();
}

} // namespace tollmark
