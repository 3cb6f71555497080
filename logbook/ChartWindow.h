// ChartWindow: the chart of the spending that the log window's "Chart..." opens, in a window of
// its own.
#pragma once

#include "logbook/ShownLog.h"
#include "logbook/SpendingChart.h"
#include "platform/Context.h"
#include "settings/Settings.h"

#include <QWidget>

class QComboBox;

namespace tollmark {

// Shows the log book the log window shows (LogFile) as bars per month or per kind of charge, with
// the spending limit of the settings (MeterLimit) and the current month's estimate by the clock.
// It reads the file each time it is shown and when the choice of bars changes; the log window and
// its controls are left as they are. Esc or the window's close button closes it.
class ChartWindow : public QWidget
{
    Q_OBJECT
public:
    // A window of `owner`'s, which it stays above; `context`, `settings` and `shown` must outlive
    // it.
    ChartWindow(const Context &context, const Settings &settings, const ShownLog &shown,
                QWidget *owner);

    // Reads the book and shows the window, raised; when the book cannot be read it says why and
    // stays hidden.
    void showChart();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool load();

    const Context &m_context;
    const Settings &m_settings;
    const ShownLog &m_shown;
    QComboBox *m_by;
    class ChartView *m_view;
};

} // namespace tollmark
