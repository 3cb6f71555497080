// StartupWindow: the behaviour of the start-up window on Qt: its events, its text, its About box.
#pragma once

#include "platform/Context.h"
#include "settings/SetupBehaviour.h"
#include "startup/StartupSequence.h"
#include "startup/StartupView.h"
#include "ui/ProgramWindows.h"

#include <QFont>
#include <QString>
#include <vector>

namespace tollmark {

class startupform;

// Wires the window's Load, Activate, Paint and Command1 events to the start-up. What ShowWelcome
// prints stays as the window's content until the next ShowWelcome, so repaints keep the text.
// "OK" of the About box unloads the window and puts the log window on top and the meter window
// back into the always-on-top band, both shown without being activated.
class StartupWindow : public StartupView
{
public:
    // The start-up loads `settings`, names the current log in `shown` and writes the launch's
    // result into `cim`; a missing start option opens the settings window, whose `setup` it
    // marks as opened by the start-up (null where no settings window is built, as `windows` is).
    // All of them must outlive the window.
    StartupWindow(const Context &context, startupform &form, const ProgramWindows &windows,
                  Settings &settings, ShownLog &shown, CimWindows &cim, SetupBehaviour *setup);

    StartupSequence &sequence() { return m_sequence; }
    // The lines printed so far, for a look at the window's content.
    std::vector<QString> printedLines() const;

    bool IsVisible() override;
    std::string Caption() override;
    int WidthTwips() override;
    void Cls() override;
    void SetFontSize(double points) override;
    void SetFontBold(bool bold) override;
    int TextWidth(std::string_view text) override;
    void SetCurrentX(int twips) override;
    void Print(std::string_view text) override;
    void Unload() override;
    void ShowMeterWindow() override;
    void ShowSettingsWindow() override;

private:
    struct Line
    {
        QString text;
        QFont font;
        int x = 0; // twips
        int y = 0;
    };
    QFont currentFont() const;
    void aboutOk();

    const Context &m_context;
    startupform &m_form;
    const ProgramWindows &m_windows;
    SetupBehaviour *m_setup;
    StartupSequence m_sequence;
    std::vector<Line> m_lines;
    double m_fontSize = 8.25;
    bool m_bold = false;
    int m_currentX = 0;
    int m_currentY = 0;
};

} // namespace tollmark
