// StartupWindow: the behaviour of the start-up window on Qt: its events, its text, its About box.
#pragma once

#include "platform/Context.h"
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
    StartupWindow(const Context &context, startupform &form, const ProgramWindows &windows);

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
    StartupSequence m_sequence;
    std::vector<Line> m_lines;
    double m_fontSize = 8.25;
    bool m_bold = false;
    int m_currentX = 0;
    int m_currentY = 0;
};

} // namespace tollmark
