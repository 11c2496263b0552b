#include "platform/gui_toolkit/control_gate.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/threads/hand_off.h"
#include "platform/threads/program_end.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A worker that lists a page issues thousands of operations back to back, each a round trip
// between two threads. Handing each one over as a queued Qt event costs an event-loop wake-up, a
// pass through the loop and an event on the heap, and answering it through a condition variable
// costs a lock on the way back. Instead, once the window's thread carries an operation out, it
// stays a moment for the next one, and each side wakes the other directly, watching for a short
// while before it sleeps (platform/threads/hand_off.h).
constexpr auto window_stays_for_next = 200us;
// How long the window's thread carries out operations before its other events get their turn.
constexpr auto window_turn = 4ms;

struct PendingOperation {
  // The operation lives in the caller, who waits until it has run or the gate has closed.
  const std::function<void()>* operation = nullptr;
  std::uint64_t ticket = 0;
};

// Workers still running when the program ends may call in at any time, so the gate is never
// destroyed.
struct ControlGate {
  std::mutex mutex;
  // Guarded by the mutex.
  bool open = false;
  QObject* window_context = nullptr;
  std::deque<PendingOperation> pending;
  std::uint64_t last_ticket = 0;
  // Whether the window's thread has been asked to carry out operations and has not yet stopped
  // looking for more, and whether it sleeps waiting for the next one.
  bool carrying_asked = false;
  bool window_waits_for_next = false;
  // The ticket of the operation the window's thread is running, 0 when none; and the last ticket
  // a close let go while it ran, to be finished with it.
  std::uint64_t running_ticket = 0;
  std::uint64_t closed_ticket = 0;

  // Operations run in ticket order: a ticket finishes when its operation has run or been let go.
  // Finished with the mutex held, and sleeping callers woken once it is let go: the first thing a
  // woken worker does is issue its next operation, which takes it.
  TicketWaits callers;
  // Changes whenever an operation arrives for a window's thread that sleeps waiting for one.
  std::atomic<std::uint32_t> arrival_signal = 0;
  // last_ticket, for the window's thread to watch without the mutex.
  std::atomic<std::uint64_t> issued_ticket = 0;

  std::atomic<std::thread::id> window_thread;
  // Window's thread only: an operation that dispatches events must not start the next one early.
  bool carrying = false;
};

WatchRecord& window_watching() {
  static WatchRecord& record = never_destroyed<WatchRecord>();
  return record;
}

WatchRecord& worker_watching() {
  static WatchRecord& record = never_destroyed<WatchRecord>();
  return record;
}

ControlGate& gate() {
  static ControlGate& the_gate = never_destroyed<ControlGate>();
  return the_gate;
}

// Mutex held. Answers whether the window's thread sleeps waiting for the next operation: the
// caller wakes it once it has let go of the mutex, which the window's thread takes first thing.
bool ask_window_thread_to_carry(ControlGate& the_gate);

void carry_pending_operations() {
  ControlGate& the_gate = gate();
  if (the_gate.carrying) return;
  the_gate.carrying = true;
  const Clock::time_point turn_ends = Clock::now() + window_turn;
  Clock::time_point stay_until = Clock::now();
  std::unique_lock lock(the_gate.mutex);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (!the_gate.pending.empty() && now >= turn_ends) {
      the_gate.carrying_asked = false;
      ask_window_thread_to_carry(the_gate);
      break;
    }
    if (the_gate.pending.empty()) {
      if (!the_gate.open || now >= stay_until || now >= turn_ends) {
        the_gate.carrying_asked = false;
        break;
      }
      lock.unlock();
      const bool came = watch_for(window_watching(), [&] {
        return the_gate.issued_ticket.load(std::memory_order_relaxed) >
               the_gate.callers.finished_ticket.load(std::memory_order_relaxed);
      });
      lock.lock();
      if (came) continue;
      the_gate.window_waits_for_next = true;
      const std::uint32_t seen = the_gate.arrival_signal.load(std::memory_order_relaxed);
      lock.unlock();
      sleep_while_unchanged(the_gate.arrival_signal, seen, std::min(stay_until, turn_ends) - now);
      lock.lock();
      the_gate.window_waits_for_next = false;
      continue;
    }
    const PendingOperation next = the_gate.pending.front();
    the_gate.pending.pop_front();
    the_gate.running_ticket = next.ticket;
    lock.unlock();
    (*next.operation)();
    lock.lock();
    the_gate.running_ticket = 0;
    const bool callers_sleep =
        finish_through(the_gate.callers, std::max(next.ticket, the_gate.closed_ticket));
    stay_until = Clock::now() + window_stays_for_next;
    if (callers_sleep) {
      lock.unlock();
      wake_callers(the_gate.callers);
      lock.lock();
    }
  }
  the_gate.carrying = false;
}

bool ask_window_thread_to_carry(ControlGate& the_gate) {
  if (the_gate.carrying_asked) {
    if (!the_gate.window_waits_for_next) return false;
    the_gate.arrival_signal.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  the_gate.carrying_asked = true;
  QMetaObject::invokeMethod(the_gate.window_context, &carry_pending_operations,
                            Qt::QueuedConnection);
  return false;
}

}  // namespace

bool on_window_thread() {
  return std::this_thread::get_id() == gate().window_thread.load();
}

void open_control_gate(QObject* window_context) {
  ControlGate& the_gate = gate();
  std::lock_guard lock(the_gate.mutex);
  the_gate.window_thread = std::this_thread::get_id();
  the_gate.window_context = window_context;
  the_gate.carrying_asked = false;
  the_gate.open = true;
}

void close_control_gate() {
  ControlGate& the_gate = gate();
  std::unique_lock lock(the_gate.mutex);
  the_gate.open = false;
  the_gate.window_context = nullptr;
  the_gate.carrying_asked = false;
  the_gate.pending.clear();
  // Tickets finish in order: while an operation runs (it closed the window itself), the callers
  // after it are let go as soon as it has finished, and its own caller only then.
  if (the_gate.running_ticket != 0) {
    the_gate.closed_ticket = the_gate.last_ticket;
  } else if (finish_through(the_gate.callers, the_gate.last_ticket)) {
    lock.unlock();
    wake_callers(the_gate.callers);
  }
}

void run_on_window_thread(const std::function<void()>& operation) {
  ControlGate& the_gate = gate();
  std::unique_lock lock(the_gate.mutex);
  if (!the_gate.open) return;
  if (on_window_thread()) {
    lock.unlock();
    operation();
    return;
  }
  const std::uint64_t ticket = ++the_gate.last_ticket;
  the_gate.issued_ticket.store(ticket, std::memory_order_relaxed);
  the_gate.pending.push_back({&operation, ticket});
  const bool wake_window_thread = ask_window_thread_to_carry(the_gate);
  lock.unlock();
  if (wake_window_thread) wake_all(the_gate.arrival_signal);
  wait_until_finished(the_gate.callers, ticket, worker_watching());
}
