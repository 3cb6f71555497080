// Lg4Output: pieces of text made on worker threads and taken in order.
#include "tools/lg4/Lg4Output.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>

namespace tollmark {

namespace {

// The processors this process may run on (taskset and cgroups narrow them), up to 8.
std::size_t usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return static_cast<std::size_t>(std::clamp(n, 1, 8));
}

} // namespace

// The workers, waiting for a run's pieces between runs.
struct Piecework::Crew
{
    std::vector<std::unique_ptr<char[]>> buffers; // piece i in buffers[i % size]
    std::size_t bytes = 0;
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable work, done;
    std::uint64_t run = 0; // counts the runs handed out
    std::size_t pieces = 0, next = 0, taken = 0;
    const Make *make = nullptr;
    std::vector<std::size_t> made; // each piece's length and 1, once it is made
    std::size_t busy = 0;          // workers inside the current run
    bool ending = false;

    void serve()
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            work.wait(guard, [&] { return ending || run != seen; });
            if (ending)
                return;
            seen = run;
            ++busy;
            for (;;) {
                // A piece is made only once the one its buffer held last is taken.
                work.wait(guard, [&] { return next >= pieces || next < taken + buffers.size(); });
                if (next >= pieces)
                    break;
                const std::size_t i = next++;
                guard.unlock();
                char *buffer = buffers[i % buffers.size()].get();
                const std::size_t length = static_cast<std::size_t>((*make)(i, buffer) - buffer);
                guard.lock();
                made[i] = length + 1;
                done.notify_all();
            }
            --busy;
            done.notify_all();
        }
    }
};

Piecework::Piecework() : m_crew(std::make_unique<Crew>()) {}

Piecework::~Piecework()
{
    {
        std::lock_guard<std::mutex> guard(m_crew->lock);
        m_crew->ending = true;
    }
    m_crew->work.notify_all();
    for (std::thread &t : m_crew->threads)
        t.join();
}

void Piecework::run(std::size_t pieces, std::size_t bytes, const Make &make, const Take &take)
{
    Crew &c = *m_crew;
    const std::size_t threads = std::min(usableProcessors(), pieces);
    const std::size_t buffers = threads <= 1 ? 1 : 2 * threads;
    if (bytes > c.bytes || buffers > c.buffers.size()) {
        c.bytes = std::max(c.bytes, bytes);
        c.buffers.clear();
        while (c.buffers.size() < buffers)
            c.buffers.push_back(std::make_unique_for_overwrite<char[]>(c.bytes));
    }
    if (threads <= 1) {
        for (std::size_t i = 0; i < pieces; ++i) {
            char *buffer = c.buffers[0].get();
            take(i, std::string_view(buffer, static_cast<std::size_t>(make(i, buffer) - buffer)));
        }
        return;
    }
    while (c.threads.size() < threads)
        c.threads.emplace_back([&c] { c.serve(); });
    std::unique_lock<std::mutex> guard(c.lock);
    c.pieces = pieces;
    c.make = &make;
    c.next = c.taken = 0;
    c.made.assign(pieces, 0);
    ++c.run;
    c.work.notify_all();
    for (std::size_t i = 0; i < pieces; ++i) {
        c.done.wait(guard, [&] { return c.made[i] != 0; });
        const std::size_t length = c.made[i] - 1;
        guard.unlock();
        take(i, std::string_view(c.buffers[i % c.buffers.size()].get(), length));
        guard.lock();
        ++c.taken;
        // One buffer is free: one worker waiting for one is enough, until none is left to hand out
        // and every waiting worker is to leave the run.
        if (c.next < c.pieces)
            c.work.notify_one();
        else
            c.work.notify_all();
    }
    // Every piece is made; the workers leave the run before the next one changes it.
    c.done.wait(guard, [&] { return c.busy == 0; });
}

} // namespace tollmark
