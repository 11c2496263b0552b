#pragma once
// Detached worker threads.

#include <functional>

// Runs `routine`, with whatever it holds, on a new thread that nobody waits for; it ends when the
// routine returns. A thread that cannot be started is not reported.
void start_detached_thread(std::function<void()> routine);
