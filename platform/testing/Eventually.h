// Eventually: waiting in a test for something another program does, with an upper bound.
#pragma once

#include <chrono>
#include <thread>

namespace tollmark {

// Polls `condition` until it holds or `limit` has passed, and answers whether it held. The bound
// keeps a broken test from hanging; it measures nothing.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(step);
    }
    return true;
}

} // namespace tollmark
