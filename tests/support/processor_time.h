#pragma once
// Telling linear work from quadratic work by how a routine's time grows with its input, both sizes
// measured in the same run. The time is the calling thread's own processor time, so that other
// work on the machine counts for little, and the least of a few runs is taken.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>

inline std::chrono::nanoseconds thread_processor_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The least processor time this thread spends in `routine` over `runs` runs.
inline std::chrono::nanoseconds least_processor_time(const std::function<void()>& routine,
                                                     int runs = 3) {
  std::chrono::nanoseconds least = std::chrono::nanoseconds::max();
  for (int run = 0; run < runs; ++run) {
    const std::chrono::nanoseconds start = thread_processor_time();
    routine();
    least = std::min(least, thread_processor_time() - start);
  }
  return least;
}

// How many times as long `large` takes as `small`.
inline double processor_time_growth(const std::function<void()>& small,
                                    const std::function<void()>& large) {
  const auto small_time = std::max(least_processor_time(small), std::chrono::nanoseconds(1));
  return static_cast<double>(least_processor_time(large).count()) /
         static_cast<double>(small_time.count());
}
