/*
 * Keeps a locked list of exit routines and runs it, newest first, either when end_program is
 * called or on an ordinary exit through atexit. Each run takes the whole list out first, so a
 * routine never runs twice. end_program then flushes the output, leak-checks where the build has
 * LeakSanitizer, and leaves through _Exit without destroying statics.
 */
#include "platform/threads/program_end.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FENLOWE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENLOWE_LEAK_CHECKED 1
#endif
#endif
#ifdef FENLOWE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct ExitRoutines {
  std::mutex mutex;
  std::vector<ExitRoutine> pending;
};

// Reached from end_program and from an ordinary exit alike.
ExitRoutines& exit_routines() {
  // Never destroyed, so the list is still there when atexit calls run_exit_routines after the
  // statics have begun to go.
  static ExitRoutines& routines = never_destroyed<ExitRoutines>();
  return routines;
}

void run_exit_routines() {
  std::vector<ExitRoutine> due;
  {
    std::lock_guard lock(exit_routines().mutex);
    // Emptying the list under the lock makes a second run find nothing, and the routines then run
    // without the lock held.
    due.swap(exit_routines().pending);
  }
  std::for_each(due.rbegin(), due.rend(), [](ExitRoutine routine) { routine(); });
}

}  // namespace

void register_exit_routine(ExitRoutine routine) {
  if (routine == nullptr) return;
  ExitRoutines& routines = exit_routines();
  std::lock_guard lock(routines.mutex);
  // A function-local static, so atexit is installed exactly once, on the first registration.
  [[maybe_unused]] static const bool on_ordinary_exit = std::atexit(run_exit_routines) == 0;
  if (std::find(routines.pending.begin(), routines.pending.end(), routine) ==
      routines.pending.end()) {
    routines.pending.push_back(routine);
  }
}

void end_program(int status) {
  run_exit_routines();
  std::fflush(nullptr);
#ifdef FENLOWE_LEAK_CHECKED
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}
