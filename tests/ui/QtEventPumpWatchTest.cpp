// Tests of the Qt event pump that waits on the program's own events and a watched descriptor.
#include "tests/ui/QtTestApp.h"
#include "ui/IdleBackoff.h"
#include "ui/QtEventPump.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace tollmark;
using namespace std::chrono_literals;

TEST(IdleBackoffTest, WaitsLongerTheLongerNothingChanged)
{
    const auto t0 = IdleBackoff::Clock::now();
    struct Case
    {
        std::chrono::milliseconds still;
        std::chrono::milliseconds wait;
    } cases[] = {{0ms, 0ms},     {1ms, 0ms},     {2ms, 1ms},     {41ms, 1ms},   {42ms, 2ms},
                 {82ms, 4ms},    {122ms, 8ms},   {2999ms, 8ms},  {3999ms, 8ms}, {4000ms, 16ms},
                 {4999ms, 16ms}, {5000ms, 32ms}, {60000ms, 32ms}};
    IdleBackoff backoff(t0);
    for (const Case &c : cases)
        EXPECT_EQ(backoff.wait(t0 + c.still), c.wait) << c.still.count();
    backoff.changed(t0 + 5000ms);
    EXPECT_EQ(backoff.wait(t0 + 5001ms), 0ms);
    EXPECT_EQ(backoff.wait(t0 + 5200ms), 8ms);
}

TEST(IdleBackoffTest, TheProgramsOwnEventSoonAfterAChangeMakesTheNextCallsQuick)
{
    const auto t0 = IdleBackoff::Clock::now();
    struct Case
    {
        const char *what;
        std::chrono::milliseconds woke; // after the change
        std::chrono::milliseconds wait; // 1 ms after that
    } cases[] = {
        {"a pause's end right after the change", 300ms, 0ms},
        {"a pause's end while the change is recent", 2900ms, 0ms},
        {"a tick in stillness", 3000ms, 8ms},
        {"a tick long after", 60000ms, 32ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IdleBackoff backoff(t0);
        backoff.changed(t0);
        backoff.woke(t0 + c.woke);
        EXPECT_EQ(backoff.wait(t0 + c.woke + 1ms), c.wait);
    }
    // Answering a change does not make it recent again.
    IdleBackoff backoff(t0);
    backoff.woke(t0 + 2900ms);
    backoff.woke(t0 + 5000ms);
    EXPECT_EQ(backoff.wait(t0 + 5001ms), 32ms);
}

namespace {

// A descriptor that another thread makes readable, as the desktop server's notices do.
struct Signal
{
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Signal() { ::close(fd); }
    void raise() const
    {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
    bool take() const
    {
        std::uint64_t count = 0;
        return ::read(fd, &count, sizeof count) == sizeof count;
    }
};

// Pumps until `done` holds or a bound that keeps a broken pump from hanging the test.
template <typename Done> void pumpUntil(QtEventPump &pump, Done done)
{
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < limit)
        pump.DoEvents();
}

} // namespace

TEST(QtEventPumpWatch, AWaitingPumpWakesForTheDescriptorAndKeepsDispatchingItsOwnEvents)
{
    qtTestApp();
    Signal signal;
    int woken = 0;
    QtEventPump pump;
    pump.watch(signal.fd, [&] {
        bool took = signal.take();
        woken += took;
        return took;
    });
    // Still for long enough that a call waits its longest.
    const auto still = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < still)
        pump.DoEvents();
    EXPECT_EQ(woken, 0);

    // A notice from elsewhere ends the wait and its handler runs.
    std::thread notifier([&] {
        std::this_thread::sleep_for(30ms);
        signal.raise();
    });
    pumpUntil(pump, [&] { return woken > 0; });
    notifier.join();
    EXPECT_EQ(woken, 1);

    // Timers, posted calls and deferred deletions go on while it waits.
    bool ticked = false, posted = false;
    QPointer<QObject> doomed = new QObject;
    QTimer::singleShot(20, [&] {
        ticked = true;
        doomed->deleteLater();
    });
    QMetaObject::invokeMethod(
        qApp, [&] { posted = true; }, Qt::QueuedConnection);
    pumpUntil(pump, [&] { return ticked && doomed.isNull(); });
    EXPECT_TRUE(posted);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(doomed.isNull());

    // Unwatched, it sleeps briefly as before and the descriptor is left alone.
    pump.watch(-1, {});
    signal.raise();
    for (int i = 0; i < 5; ++i)
        pump.DoEvents();
    EXPECT_EQ(woken, 1);
    EXPECT_TRUE(signal.take());
}
