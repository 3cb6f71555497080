// Tests of the event pumps: what counts as a happening, what ends a wait, where a loop rests.
#include "platform/testing/CallbackPump.h"
#include "tests/ui/QtTestApp.h"
#include "ui/CursorBlinkTimeout.h"
#include "ui/QtEventPump.h"
#include "ui/WindowPlatform.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tollmark;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

// Far longer than anything here takes: a wait that lasts this long waited for its bound.
constexpr std::chrono::milliseconds Long{20000};

// How long a wait for a change took.
std::chrono::milliseconds waited(QtEventPump &pump, std::uint64_t seen,
                                 std::chrono::milliseconds bound)
{
    const auto start = Clock::now();
    pump.WaitForChange(seen, bound);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

} // namespace

TEST(QtEventPump, AWaitEndsWithAChangeOnTheDescriptorNotWithReadabilityAlone)
{
    qtTestApp();
    Signal signal;
    bool changes = false;
    int readable = 0;
    QtEventPump pump;
    pump.watch(signal.fd, [&] {
        readable += signal.take();
        return changes;
    });
    // Readable without a change: the wait goes on to its bound.
    std::uint64_t seen = pump.Happened();
    std::thread quiet([&] {
        std::this_thread::sleep_for(20ms);
        signal.raise();
    });
    EXPECT_GE(waited(pump, seen, 300ms), 300ms);
    quiet.join();
    EXPECT_EQ(readable, 1);
    EXPECT_EQ(pump.Happened(), seen);

    // A change ends it at once and counts.
    changes = true;
    std::thread notifier([&] {
        std::this_thread::sleep_for(30ms);
        signal.raise();
    });
    EXPECT_LT(waited(pump, seen, Long), Long);
    notifier.join();
    EXPECT_EQ(readable, 2);
    EXPECT_EQ(pump.Happened(), seen + 1);

    // Something that happened before the wait began ends it before it sleeps.
    signal.raise();
    pump.DoEvents();
    EXPECT_LT(waited(pump, seen, Long), Long);

    // Unwatched, the descriptor is left alone.
    pump.unwatch(signal.fd);
    signal.raise();
    EXPECT_GE(waited(pump, pump.Happened(), 100ms), 100ms);
    EXPECT_TRUE(signal.take());
}

TEST(QtEventPump, TheProgramsOwnEventsEndAWaitAndDrawingDoesNot)
{
    qtTestApp();
    QtEventPump pump;
    QWidget window;
    window.resize(100, 50);
    window.show();
    // Until the window has settled: shown, exposed, activated.
    for (int i = 0; i < 50 && waited(pump, pump.Happened(), 100ms) < 100ms; ++i) {
    }

    // A repaint or a resize changes nothing a loop looks at.
    std::uint64_t seen = pump.Happened();
    window.update();
    window.resize(120, 60);
    EXPECT_GE(waited(pump, seen, 150ms), 150ms);
    EXPECT_EQ(pump.Happened(), seen);

    // A timer's tick, a posted call and a key do; deferred deletions go on meanwhile.
    bool ticked = false, posted = false, keyed = false;
    QPointer<QObject> doomed = new QObject;
    QTimer::singleShot(20, [&] {
        ticked = true;
        doomed->deleteLater();
    });
    EXPECT_LT(waited(pump, seen, Long), Long);
    EXPECT_TRUE(ticked);
    for (int i = 0; i < 3 && doomed; ++i)
        pump.DoEvents();
    EXPECT_TRUE(doomed.isNull());

    seen = pump.Happened();
    QMetaObject::invokeMethod(
        qApp, [&] { posted = true; }, Qt::QueuedConnection);
    EXPECT_LT(waited(pump, seen, Long), Long);
    EXPECT_TRUE(posted);

    struct KeyWatch : QObject
    {
        bool *keyed;
        bool eventFilter(QObject *, QEvent *e) override
        {
            *keyed = *keyed || e->type() == QEvent::KeyPress;
            return false;
        }
    } keys;
    keys.keyed = &keyed;
    window.installEventFilter(&keys);
    seen = pump.Happened();
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}));
    EXPECT_LT(waited(pump, seen, Long), Long);
    EXPECT_TRUE(keyed);
}

TEST(QtEventPump, AWaitNestedInAHandlerLeavesTheOuterWaitItsBound)
{
    qtTestApp();
    Signal signal;
    QtEventPump pump;
    // The descriptor's handler changes nothing but waits itself, longer than the outer wait's
    // bound: that bound passes inside the inner wait, and the outer wait must still end.
    int inner = 0;
    pump.watch(signal.fd, [&] {
        signal.take();
        ++inner;
        pump.WaitForChange(pump.Happened(), 300ms);
        return false;
    });
    signal.raise();
    const std::chrono::milliseconds outer = waited(pump, pump.Happened(), 100ms);
    EXPECT_EQ(inner, 1);
    EXPECT_GE(outer, 300ms);
    EXPECT_LT(outer, Long);
    // The next wait has its own bound, not one left over.
    EXPECT_GE(waited(pump, pump.Happened(), 100ms), 100ms);
}

TEST(QtEventPump, DoEventsAloneSeesTimersWithoutSleepingThroughThem)
{
    qtTestApp();
    QtEventPump pump;
    bool ticked = false;
    QTimer::singleShot(30, [&] { ticked = true; });
    const auto limit = Clock::now() + Long;
    while (!ticked && Clock::now() < limit)
        pump.DoEvents();
    EXPECT_TRUE(ticked);
}

TEST(PollRest, ALookSleepsOnlyWhenNothingHappenedSinceThePreviousOneBegan)
{
    struct Case
    {
        const char *what;
        std::vector<bool> happenBefore; // before each rest after the first: did a step run?
        long long waits;                // the steps the rests themselves took
    } cases[] = {
        {"the first look never waits", {}, 0},
        {"a look after a step goes on at once", {true, true}, 0},
        {"a look that saw nothing new waits", {false}, 1},
        {"every still look waits once", {false, true, false, false}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CallbackPump pump;
        PollRest rest(pump, 50ms);
        rest();
        for (bool happen : c.happenBefore) {
            if (happen)
                pump.DoEvents();
            rest();
        }
        long long steps = 0;
        for (bool happen : c.happenBefore)
            steps += happen;
        EXPECT_EQ(pump.calls - steps, c.waits);
    }
}

TEST(CursorBlinkTimeout, TheCursorStopsBlinkingAfterAStretchWithoutInputAndBlinksAgainOnAKey)
{
    qtTestApp();
    QStyleHints *hints = QGuiApplication::styleHints();
    const int flash = hints->cursorFlashTime();
    ASSERT_GT(flash, 0);
    QtEventPump pump;
    QWidget window;
    window.show();
    {
        CursorBlinkTimeout timeout(100ms);
        EXPECT_TRUE(timeout.blinking());
        const auto limit = Clock::now() + Long;
        while (timeout.blinking() && Clock::now() < limit)
            pump.WaitForChange(pump.Happened(), 1000ms);
        EXPECT_FALSE(timeout.blinking());
        EXPECT_EQ(hints->cursorFlashTime(), 0);

        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, {});
        QCoreApplication::sendEvent(&window, &key);
        EXPECT_TRUE(timeout.blinking());
        EXPECT_EQ(hints->cursorFlashTime(), flash);
    }
    EXPECT_EQ(hints->cursorFlashTime(), flash);
}

// The choice holds while the toolkit connects and is gone afterwards, so that the programs
// started later do not inherit it; a choice in the user's environment, whatever its value, stays.
TEST(WindowPlatform, PixelsGoInRequestsWhileTheToolkitConnectsAndTheUsersOwnChoiceStays)
{
    const char *name = "QT_XCB_NO_MITSHM";
    const QByteArray saved = qgetenv(name);
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const struct
    {
        const char *before; // nullptr: not set
        bool made;
        const char *during, *after;
    } cases[] = {
        {nullptr, true, "1", nullptr},
        {"0", false, "0", "0"},
        {"", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(not set)");
        if (c.before) {
            qputenv(name, c.before);
        } else {
            qunsetenv(name);
        }
        const bool made = sendPixelsInRequests();
        EXPECT_EQ(made, c.made);
        EXPECT_TRUE(qEnvironmentVariableIsSet(name));
        EXPECT_EQ(qgetenv(name), QByteArray(c.during));
        endPixelChoice(made);
        EXPECT_EQ(qEnvironmentVariableIsSet(name), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(qgetenv(name), QByteArray(c.after));
        }
    }
    if (wasSet)
        qputenv(name, saved);
    else
        qunsetenv(name);
}
