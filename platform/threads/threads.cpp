#include "platform/threads/threads.h"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

void start_detached_thread(std::function<void()> routine, WithoutThread without_thread) {
  // The routine stays here until the thread has started and taken it over, so that it is still
  // here to run when no thread can be started. The new thread alone frees it: whatever the
  // routine holds is released on the thread that ran it.
  auto owned = std::make_unique<std::function<void()>>(std::move(routine));
  std::function<void()>* handed_over = owned.get();
  try {
    std::thread([handed_over] {
      std::unique_ptr<std::function<void()>> taken_over(handed_over);
      (*taken_over)();
    }).detach();
  } catch (const std::system_error&) {
    if (without_thread == WithoutThread::run_here) (*owned)();
    return;
  }
  // The thread owns the routine now and may already have freed it.
  static_cast<void>(owned.release());
}
