#pragma once
// A signal by which one thread tells work running on others that its result is no longer
// wanted. Raising it never waits; the work looks at it when it can and ends early. Copies share
// one signal, so the work may hold its own copy after the thread that raised it has moved on.

#include <atomic>
#include <memory>

struct StopSignal {
  // Null: a signal that is never raised.
  std::shared_ptr<std::atomic<bool>> flag;
};

inline StopSignal new_stop_signal() {
  return StopSignal{std::make_shared<std::atomic<bool>>(false)};
}

inline void raise_stop(const StopSignal& signal) {
  if (signal.flag) signal.flag->store(true, std::memory_order_relaxed);
}

inline bool stop_raised(const StopSignal& signal) {
  return signal.flag && signal.flag->load(std::memory_order_relaxed);
}
