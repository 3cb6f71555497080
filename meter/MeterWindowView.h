// MeterWindowView: what the meter loop sees of the meter window.
#pragma once

#include <string>
#include <string_view>

namespace tollmark {

// The meter window as the loop uses it: its caption, its height, whether it is shown, the
// Start/Stop button's enabled state and the timer Timer1 that times the loop's pauses. The window
// implements it; tests implement it without any window.
class MeterWindowView
{
public:
    virtual ~MeterWindowView() = default;

    virtual std::string Caption() const = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    // Outer height in twips.
    virtual int HeightTwips() const = 0;
    virtual void SetHeightTwips(int twips) = 0;
    virtual bool IsVisible() const = 0;
    // Shows the window, not modal.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetStartEnabled(bool enabled) = 0;
    // Timer1's interval in milliseconds and whether it runs; a running timer ticks once the
    // interval has passed, which runs Timer1Tick (meter/MeterLoop.h).
    virtual void SetTimer1(int intervalMilliseconds, bool enabled) = 0;
};

} // namespace tollmark
