// ChartWindow: the choice of bars above a view that paints the chart at the window's size.
#include "logbook/ChartWindow.h"

#include "common/CurrencyFormat.h"
#include "logbook/LogBook.h"
#include "logbook/SpendingChartPainter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tollmark {

// Turns the shown log book into a tally and the tally into a chart, which a child view keeps and
// redraws on each paint. The path from file to screen is load(): showChart() runs it before
// raising the window, and a new choice of bars runs it again. Painting reads no file, so resizing
// shows the last chart loaded at the new size.
class ChartView : public QWidget
{
public:
    explicit ChartView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Chart"));
        // Room for the key below the bars.
        setMinimumSize(640, 360);
    }
    // update() only queues a repaint, so several charts set before the event loop runs again end
    // in one painting of the last.
    void setChart(SpendingChart chart)
    {
        m_chart = std::move(chart);
        update();
    }
    QSize sizeHint() const override { return SpendingChartSize; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSpendingChart(painter, QRectF(rect()), m_chart, CurrencyFormat::system());
    }

private:
    SpendingChart m_chart;
};

ChartWindow::ChartWindow(const Context &context, const Settings &settings, const ShownLog &shown,
                         QWidget *owner)
    : QWidget(owner, Qt::Window), m_context(context), m_settings(settings), m_shown(shown)
{
    setObjectName(QStringLiteral("ChartWindow"));
    auto *layout = new QVBoxLayout(this);
    auto *choice = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Bars &per"), this);
    m_by = new QComboBox(this);
    m_by->setObjectName(QStringLiteral("By"));
    // The order of the items matters: load() takes index 0 as months and anything else as kinds.
    m_by->addItem(QStringLiteral("month"));
    m_by->addItem(QStringLiteral("kind of charge"));
    label->setBuddy(m_by);
    choice->addWidget(label);
    choice->addWidget(m_by);
    choice->addStretch();
    layout->addLayout(choice);
    m_view = new ChartView(this);
    layout->addWidget(m_view, 1);
    // Connected after the items are added: the first addItem moves the index from -1 to 0, which
    // would otherwise run load() before m_view is set.
    connect(m_by, &QComboBox::currentIndexChanged, this, [this] { load(); });
    resize(sizeHint());
}

void ChartWindow::showChart()
{
    if (!load())
        return;
    show();
    raise();
    activateWindow();
}

bool ChartWindow::load()
{
    const LogBook book = m_shown.book(m_context);
    const std::filesystem::path path = book.path();
    const SpendingGrouping grouping =
        m_by->currentIndex() == 0 ? SpendingGrouping::Month : SpendingGrouping::Kind;
    // One clock reading serves both the tally and the chart, so the two cannot fall into different
    // months.
    const DateTime now = m_context.clock.Now();
    Expected<SpendingTally> tally = tallyLogFile(path, grouping, now);
    if (!tally) {
        // A window already open is hidden too, so the former chart does not stay up under a choice
        // it does not match.
        hide();
        m_context.dialogs.MsgBox("The chart cannot be drawn.\n" + tally.message(),
                                 MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
        return false;
    }
    SpendingChart chart =
        spendingChartOf(*tally, tally->rows(), grouping, m_settings.MeterLimit, now, path.string());
    setWindowTitle(QStringLiteral("Chart - ") + QString::fromStdString(path.filename().string()));
    m_view->setChart(std::move(chart));
    return true;
}

void ChartWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace tollmark
