#pragma once

#include <cstddef>
#include <functional>

// Runs work(0) to work(count - 1). With a depth of 1 they run in order on the calling thread;
// with more, that many threads take the next index as each finishes, so that up to depth
// calls wait on the file system at once. Returns when all have run.
void ForEachInFlight(std::size_t count, int depth, const std::function<void(std::size_t)>& work);
