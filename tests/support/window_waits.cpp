/*
 * Provides bounded waits and worker threads for window tests. events_flow_until polls its
 * condition; between polls it dispatches the window's events when called on the window thread with
 * a main window open, and otherwise sleeps 1 ms. WindowWorker runs its routine on a thread that
 * sets a shared flag on return, finished_within waits on that flag through events_flow_until, and
 * the destructor waits once more before joining.
 */
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/gui_toolkit/control_gate.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::chrono::seconds last_wait_for_a_worker{30};

}  // namespace

bool events_flow_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!done()) {
    // The condition is checked before the deadline, so even a zero limit answers true when done
    // already holds.
    if (Clock::now() > deadline) return false;
    if (on_window_thread() && main_window_widget() != nullptr) {
      wait_dispatching_events(5);
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  return true;
}

WindowWorker::WindowWorker(std::string name, std::function<void()> routine)
    : name_(std::move(name)), finished_(std::make_shared<std::atomic<bool>>(false)) {
  // The thread holds its own copy of the flag's shared pointer, so the flag stays valid after the
  // worker is moved.
  thread_ = std::thread([finished = finished_, routine = std::move(routine)] {
    routine();
    *finished = true;
  });
}

WindowWorker::~WindowWorker() {
  if (!thread_.joinable()) return;
  if (!finished_within(last_wait_for_a_worker)) {
    ADD_FAILURE() << "worker \"" << name_ << "\" still ran " << last_wait_for_a_worker.count()
                  << " s after its test; the test program ends here";
    std::fflush(stdout);
    // _Exit runs no destructors or exit handlers, so nothing the worker may still use is torn
    // down; stdout is flushed first because _Exit need not flush it.
    std::_Exit(EXIT_FAILURE);
  }
  thread_.join();
}

bool WindowWorker::finished_within(std::chrono::milliseconds limit) {
  return events_flow_until([this] { return finished_->load(); }, limit);
}

void run_on_worker(std::function<void()> routine) {
  constexpr std::chrono::minutes limit{1};
  WindowWorker worker("run_on_worker", std::move(routine));
  EXPECT_TRUE(worker.finished_within(limit))
      << "the routine still ran after " << limit.count() << " min";
}
