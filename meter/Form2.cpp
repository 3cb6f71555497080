// Form2: the controls of the meter window, placed as designed, and the window's behaviour.
#include "meter/Form2.h"

#include "meter/CheckMeterLimit.h"
#include "meter/MeterGauge.h"
#include "meter/MeterLoop.h"
#include "meter/MeterWindowView.h"
#include "platform/Context.h"
#include "settings/SettingsTable.h"
#include "startup/ClientLaunch.h"
#include "ui/ClassicLook.h"
#include "ui/FormRoutines.h"
#include "ui/ProgramWindows.h"
#include "ui/SSCommand.h"
#include "ui/SSPanel.h"
#include "ui/Timer.h"

namespace tollmark {

namespace {

// Windows numbers the function keys in sequence from F1 at 112, so F10 is 112 + 9 = 121 and F12 is
// 123.
constexpr int VK_F10 = 121;
constexpr int VK_F12 = 123;

} // namespace

// The window as the meter loop sees it.
class Form2::View : public MeterWindowView
{
public:
    explicit View(Form2 &form) : m_form(form) {}

    std::string Caption() const override { return m_form.caption().toStdString(); }
    void SetCaption(std::string_view caption) override
    {
        m_form.setCaption(
            QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
    int HeightTwips() const override { return m_form.heightTwips(); }
    void SetHeightTwips(int twips) override { m_form.setHeightTwips(twips); }
    bool IsVisible() const override { return m_form.isVisible(); }
    // Back with the client, in the always-on-top band, without taking the focus from the client
    // the user has just restored.
    void Show() override { m_form.SetWindowPos(HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE); }
    void Hide() override { m_form.hide(); }
    void SetStartEnabled(bool enabled) override { m_form.Command3D1->setEnabled(enabled); }
    void SetTimer1(int interval, bool enabled) override
    {
        m_form.Timer1->setInterval(interval);
        m_form.Timer1->setEnabled(enabled);
    }

private:
    Form2 &m_form;
};

// The gauge as the spending-limit check fills it.
class Form2::Gauge : public MeterGauge
{
public:
    explicit Gauge(SSPanel &panel) : m_panel(panel) {}
    // The panel's answer is passed on because CheckMeterLimit relies on it: a total of 15 against
    // a limit of 12 gives 125 percent, the refusal comes back as false, and the check then fills
    // the gauge to 100 and shows its message.
    bool setFillPercent(int percent) override { return m_panel.setFloodPercent(percent); }

private:
    SSPanel &m_panel;
};

// Builds and places the controls only; no event does anything until attach connects the handlers.
// The client area is 225 twips high and the buttons reach from 210 to 540, so they stay hidden
// until the window grows.
Form2::Form2(QWidget *parent) : Form(QStringLiteral("Form2"), Border::FixedDouble, parent)
{
    setCaption(QStringLiteral("Tollmark"));
    setAlwaysOnTop(true);
    setKeyPreview(true);
    setClientSizeTwips(1380, 225);
    moveTwips(10350, 8400);

    Panel3D1 = add(new SSPanel(clientArea()), QStringLiteral("Panel3D1"));
    Panel3D1->setBackColor(VbLightGrey);
    Panel3D1->setFloodType(SSPanel::FloodLeftToRight);
    Panel3D1->setFloodShowPercent(true);
    Panel3D1->setBevelInner(SSPanel::BevelInset);
    Panel3D1->setBorderWidth(1);
    setTwipsGeometry(Panel3D1, 0, 0, 1380, 225);

    struct RateButton
    {
        int index;
        const char *caption;
        double points;
        int left, width;
    };
    // Listed from left to right as they appear, which is not index order: "+" comes first but is
    // control 1.
    const RateButton rateButtons[] = {
        {1, "+", 13.5, 0, 225},
        {0, "$", 9.75, 210, 225},
        {2, "%", 9.75, 420, 250},
    };
    for (const RateButton &b : rateButtons) {
        auto *button =
            add(new SSCommand(clientArea(), b.index), QStringLiteral("Command3D2"), b.index);
        button->setCaption(QString::fromUtf8(b.caption));
        button->setFont(classicFont(b.points));
        setTwipsGeometry(button, b.left, 210, b.width, 330);
        // Stored by control index, not by loop position, so the second row, "$", lands in slot 0.
        Command3D2[static_cast<std::size_t>(b.index)] = button;
    }
    Command3D1 = add(new SSCommand(clientArea()), QStringLiteral("Command3D1"));
    Command3D1->setCaption(QStringLiteral("Start"));
    // Stays disabled until a rate is chosen, since Command3D2_Click sets the rate before it
    // enables Start.
    Command3D1->setEnabled(false);
    setTwipsGeometry(Command3D1, 630, 210, 750, 330);

    // Tab follows the control indexes, Start, "$", "+", "%", and so differs from the order on
    // screen.
    setTabOrder(Command3D1, Command3D2[0]);
    setTabOrder(Command3D2[0], Command3D2[1]);
    setTabOrder(Command3D2[1], Command3D2[2]);

    Timer1 = addTimer(QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(300);

    m_view = std::make_unique<View>(*this);
    m_gauge = std::make_unique<Gauge>(*Panel3D1);
}

// Defined here because the header only declares View and Gauge, and unique_ptr needs the complete
// types to delete them.
Form2::~Form2() = default;

MeterGauge &Form2::gauge()
{
    return *m_gauge;
}

// Must run before the window loads, as Form_Load uses these pointers unchecked, and only once, as
// a second call would connect every click twice.
void Form2::attach(const Context &context, const ProgramWindows &windows, Settings &settings,
                   const CimWindows &cim, const ShownLog &shown)
{
    m_context = &context;
    m_windows = &windows;
    m_settings = &settings;
    m_shown = &shown;
    // The meter keeps a reference to the view. m_meter is declared after m_view and so is
    // destroyed first, which keeps that reference valid.
    m_meter = std::make_unique<Meter>(Meter{context, settings, cim, *m_view});

    onLoad = [this] { Form_Load(); };
    connect(Command3D1, &SSCommand::clicked, this, &Form2::Command3D1_Click);
    for (std::size_t i = 0; i < Command3D2.size(); ++i)
        connect(Command3D2[i], &SSCommand::clicked, this,
                [this, i] { Command3D2_Click(static_cast<int>(i)); });
    connect(Timer1, &Timer::tick, this, [this] { Timer1Tick(*m_meter); });
    // Only the form's own report of a key counts, so one that also arrives for the focused button
    // is not handled twice.
    onKeyDown = [this](const Control &c, int &keyCode, int) {
        if (c.is(this))
            Form_KeyDown(keyCode);
    };
    onDblClick = [this](const Control &c) {
        if (c.is(Panel3D1)) {
            m_context->screen.SetMousePointer(POINTER_HOURGLASS);
            ShowLogWindow();
        }
    };
    onMouseDown = [this](const Control &c, const Mouse &mouse) {
        if (c.is(Panel3D1) && mouse.button == 2)
            ShowLogWindow();
    };
}

void Form2::Form_Load()
{
    const Context &context = *m_context;
    // Centring comes first as the fallback: the window stays there when TimerXY is empty or cannot
    // be parsed.
    CenterForm(*this, context.screen);
    setCaption(QStringLiteral("Off-Line"));
    if (!m_settings->TimerXY.empty()) {
        // A place off every screen (another screen's, or a hand-edited value) would leave the
        // meter out of reach: it comes onto the nearest screen. TimerXY keeps what is stored
        // until F10 stores the new place.
        if (const std::optional<std::pair<int, int>> p = parseTimerXY(m_settings->TimerXY))
            MoveOntoScreen(*this, p->first, p->second);
    }
    // The load does not return while the program runs, so the window shows itself here.
    SetWindowPos(HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    context.pump.DoEvents();
    // Runs before the start option and the loop, so the gauge already shows what earlier records
    // used of the limit.
    CheckMeterLimit(context, *m_settings, *m_shown, *m_gauge);
    RunStartOption(context, *m_settings);
    MeterLoop(*m_meter);
}

void Form2::Command3D1_Click()
{
    // The button's caption serves as the start/stop state: the current one goes in and the one to
    // show next comes back.
    const std::string caption = StartStopClicked(*m_meter, Command3D1->caption().toStdString());
    Command3D1->setCaption(QString::fromStdString(caption));
}

void Form2::Command3D2_Click(int index)
{
    if (index < 0 || index >= static_cast<int>(Command3D2.size()))
        return;
    SSCommand *pressed = Command3D2[static_cast<std::size_t>(index)];
    // The rate follows from the caption, not the index, so changing a button's caption also
    // changes what it selects.
    m_meter->state.TerminalRateKind = TerminalRateKindFor(pressed->caption().toStdString());
    // All three bevels are reset before the pressed one is flattened, so just one button looks
    // chosen.
    for (SSCommand *button : Command3D2)
        button->setBevelWidth(2);
    pressed->setBevelWidth(0);
    Command3D1->setEnabled(true);
}

void Form2::Form_KeyDown(int keyCode)
{
    if (keyCode == VK_F10)
        SaveMeterPosition(*m_context, *m_settings, leftTwips(), topTwips());
    else if (keyCode == VK_F12)
        ShowLogWindow();
}

void Form2::ShowLogWindow()
{
    // Other handlers can run during these ten rounds of events, so Form3 is tested only
    // afterwards.
    for (int i = 0; i < 10; ++i)
        m_context->pump.DoEvents();
    if (m_windows->Form3) {
        m_windows->Form3->setOwner(this);
        m_windows->Form3->Show();
    }
    // Outside the test for Form3, so the hourglass set by a double-click goes away even when there
    // is no log window to show.
    m_context->screen.SetMousePointer(POINTER_DEFAULT);
}

} // namespace tollmark
