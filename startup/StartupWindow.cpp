// StartupWindow: the start-up window's events and drawing.
#include "startup/StartupWindow.h"

#include "startup/startupform.h"
#include "ui/ClassicLook.h"
#include "ui/FormRoutines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

namespace tollmark {

// Ties the form's events to the start-up sequence and serves as the view that sequence draws on.
// Load and Activate go to the sequence, which calls back through ShowWelcome; Print stores each
// line with its font and position, and the paint hook later draws the stored lines. Font, position
// and lines are shared state, kept in twips and turned into pixels only for drawing. The sequence
// is handed this object while it is still being built, which works because its constructor only
// stores the reference.
StartupWindow::StartupWindow(const Context &context, startupform &form,
                             const ProgramWindows &windows, Settings &settings, ShownLog &shown,
                             CimWindows &cim, SetupBehaviour *setup)
    : m_context(context), m_form(form), m_windows(windows), m_setup(setup),
      m_sequence(context, *this, settings, shown, cim)
{
    form.onLoad = [this] {
        CenterForm(m_form, m_context.screen);
        m_sequence.Load();
    };
    form.onActivate = [this] { m_sequence.Activate(); };
    form.onPaint = [this](QPainter &painter) {
        const Twips t = screenTwips();
        painter.setPen(vbColor(VbBlack));
        for (const Line &line : m_lines) {
            painter.setFont(line.font);
            const QFontMetrics metrics(line.font);
            // drawText takes the baseline while a stored y is the top of the line, so the font's
            // ascent is added.
            painter.drawText(t.toPixels(line.x), t.toPixels(line.y) + metrics.ascent(), line.text);
        }
    };
    QObject::connect(form.Command1, &QPushButton::clicked, &form, [this] { aboutOk(); });
}

std::vector<QString> StartupWindow::printedLines() const
{
    std::vector<QString> out;
    for (const Line &line : m_lines)
        out.push_back(line.text);
    return out;
}

bool StartupWindow::IsVisible()
{
    return m_form.isVisible();
}

std::string StartupWindow::Caption()
{
    return m_form.caption().toStdString();
}

int StartupWindow::WidthTwips()
{
    return m_form.widthTwips();
}

void StartupWindow::Cls()
{
    // Only text and position are reset; size and weight stay as last set.
    m_lines.clear();
    m_currentX = 0;
    m_currentY = 0;
    m_form.clientArea()->update();
}

QFont StartupWindow::currentFont() const
{
    QFont font = classicFont(m_fontSize);
    font.setBold(m_bold);
    return font;
}

void StartupWindow::SetFontSize(double points)
{
    m_fontSize = points;
}

void StartupWindow::SetFontBold(bool bold)
{
    m_bold = bold;
}

int StartupWindow::TextWidth(std::string_view text)
{
    const QFontMetrics metrics(currentFont());
    // Measured with the font Print would use now, so a later change of size or weight makes the
    // result stale.
    return screenTwips().fromPixels(metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

void StartupWindow::SetCurrentX(int twips)
{
    m_currentX = twips;
}

void StartupWindow::Print(std::string_view text)
{
    const QFont font = currentFont();
    m_lines.push_back(Line{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                           font, m_currentX, m_currentY});
    // The step down is the height of this line's own font, so lines of mixed sizes do not overlap
    // and an empty text still leaves a blank line.
    m_currentY += screenTwips().fromPixels(QFontMetrics(font).height());
    m_currentX = 0;
    m_form.clientArea()->update();
}

void StartupWindow::Unload()
{
    m_form.unload();
}

void StartupWindow::ShowMeterWindow()
{
    if (m_windows.Form2)
        m_windows.Form2->Show();
}

void StartupWindow::ShowSettingsWindow()
{
    // Marked before Show, so that code run by the showing already sees it.
    if (m_setup)
        m_setup->SetupFromStartup = true;
    if (m_windows.setupform)
        m_windows.setupform->Show();
}

void StartupWindow::aboutOk()
{
    m_form.unload();
    // HWND_TOP raises a window only within its own band, so the topmost meter window stays above
    // the log window.
    if (m_windows.Form3)
        m_windows.Form3->SetWindowPos(HWND_TOP, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (m_windows.Form2)
        m_windows.Form2->SetWindowPos(HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

} // namespace tollmark
