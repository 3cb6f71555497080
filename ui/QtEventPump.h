// QtEventPump: the event pump on Qt, dispatching pending events and sleeping until something
// happens.
#pragma once

#include "platform/EventPump.h"

#include <functional>
#include <memory>
#include <vector>

namespace tollmark {

class QtEventPump : public EventPump
{
public:
    // Build it once the application object exists: from then on it counts the program's own
    // events that it dispatches (timers, keys, clicks, posted calls, closing windows), not those
    // that only draw or follow the mouse.
    //
    // A loop that never returns to Qt's own event loop (the meter's, inside its window's load)
    // keeps everything going through the pump: input, painting, timers, posted events and
    // deferred deletions. An object that an event handler dispatched here gave to deleteLater
    // goes at the next call; one that the code running the loop gave itself stays until an event
    // loop outside that code runs again, as Qt keeps objects alive while code that may still use
    // them runs.
    QtEventPump();
    ~QtEventPump() override;
    QtEventPump(const QtEventPump &) = delete;
    QtEventPump &operator=(const QtEventPump &) = delete;

    // Watches `descriptor` besides the program's own events, in every call and in every wait:
    // when it is readable `onReadable` runs and answers whether something changed (the desktop
    // connection's DesktopClient::processIncoming()); a change counts as a happening. Watching a
    // descriptor again replaces its handler.
    using ReadableHandler = std::function<bool()>;
    void watch(int descriptor, ReadableHandler onReadable);
    void unwatch(int descriptor);

    void DoEvents() override;
    std::uint64_t Happened() const override;
    void WaitForChange(std::uint64_t seen, std::chrono::milliseconds bound) override;

    // Calls in a row that found nothing before DoEvents takes a nap, and the nap's length: far
    // more calls than any look of the meter makes, so that only a loop that polls without a
    // PollRest naps, and short enough that such a loop still notices a deadline in time.
    static constexpr int CallsBeforeNap = 1000;
    static constexpr std::chrono::milliseconds Nap{30};

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tollmark
