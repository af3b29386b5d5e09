/*
 * Calls a function for each index, in a plain loop or from threads that draw on one shared
 * counter, so that no index runs twice.
 */
#include "inflight.h"

#include <atomic>
#include <thread>
#include <vector>

void ForEachInFlight(std::size_t count, int depth, const std::function<void(std::size_t)>& work)
{
    if (depth <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < depth; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    }
    for (std::thread& t : threads)
        t.join();
}
