#include "platform/gui_toolkit/control_gate.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/threads/program_end.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A worker that lists a page issues thousands of operations back to back, each a round trip
// between two threads. Handing each one over as a queued Qt event costs an event-loop wake-up, a
// pass through the loop and an event on the heap, and answering it through a condition variable
// costs a lock on the way back. Instead, once the window's thread carries an operation out, it
// stays a moment for the next one, and each side wakes the other directly through a futex.
//
// Waking a thread whose processor has gone idle is slow on virtual machines (tens of
// microseconds), so each side first watches for a short while before it sleeps. On a machine as
// busy as it has cores the watching keeps the other thread from running instead, so a side that
// keeps watching in vain stops watching, and tries again only now and then.
constexpr auto window_stays_for_next = 200us;
constexpr auto watch_limit = 20us;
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

  // Operations run in ticket order, so every ticket up to this one has run or been let go.
  std::atomic<std::uint64_t> finished_ticket = 0;
  // The futex words: one changes whenever finished_ticket does, the other whenever an operation
  // arrives.
  std::atomic<std::uint32_t> finish_signal = 0;
  std::atomic<std::uint32_t> sleeping_callers = 0;
  std::atomic<std::uint32_t> arrival_signal = 0;
  // last_ticket, for the window's thread to watch without the mutex.
  std::atomic<std::uint64_t> issued_ticket = 0;

  std::atomic<std::thread::id> window_thread;
  // Window's thread only: an operation that dispatches events must not start the next one early.
  bool carrying = false;
};

// Whether watching has paid lately, for one side. The workers share theirs; an update lost between
// two of them only shifts the moment watching stops or resumes.
struct WatchRecord {
  std::atomic<int> credit = 8;
  std::atomic<unsigned> waits_without_watching = 0;
};

constexpr int credit_limit = 16;
constexpr int credit_lost_in_vain = 4;
// While watching does not pay, one wait in this many watches all the same, to notice when it
// pays again.
constexpr unsigned retry_every = 64;

const bool watching_can_pay = std::thread::hardware_concurrency() > 1;

void pause_processor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Watches for `ready` up to watch_limit when watching has paid lately; answers whether it came.
template <typename Ready>
bool watch_for(WatchRecord& record, Ready ready) {
  if (!watching_can_pay) return ready();
  const int credit = record.credit.load(std::memory_order_relaxed);
  if (credit <= 0 &&
      record.waits_without_watching.fetch_add(1, std::memory_order_relaxed) % retry_every != 0) {
    return ready();
  }
  const Clock::time_point until = Clock::now() + watch_limit;
  for (;;) {
    for (int look = 0; look < 32; ++look) {
      if (ready()) {
        record.credit.store(std::min(credit_limit, std::max(credit, 0) + 1),
                            std::memory_order_relaxed);
        return true;
      }
      pause_processor();
    }
    if (Clock::now() >= until) break;
  }
  record.credit.store(std::max(credit, 0) - credit_lost_in_vain, std::memory_order_relaxed);
  return ready();
}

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

#if defined(__linux__)
// Sleeps while the word still holds `seen`, at most `limit` when one is given. std::atomic's wait
// would first yield the processor a dozen times, and on a busy machine every yield may hand it to
// another process for a whole time slice.
void sleep_while_unchanged(std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::optional<Clock::duration> limit = std::nullopt) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  timespec timeout{};
  if (limit) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(*limit).count();
    timeout.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
  }
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
          limit ? &timeout : nullptr, nullptr, 0);
}

void wake_all(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX,
          nullptr, nullptr, 0);
}
#else
// Without a futex: std::atomic's own wait where there is no limit, short naps where there is one.
void sleep_while_unchanged(std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::optional<Clock::duration> limit = std::nullopt) {
  if (!limit) {
    word.wait(seen);
    return;
  }
  const Clock::time_point end = Clock::now() + *limit;
  while (word.load() == seen && Clock::now() < end) std::this_thread::sleep_for(50us);
}

void wake_all(std::atomic<std::uint32_t>& word) {
  word.notify_all();
}
#endif

// Mutex held. Answers whether callers sleep waiting: they are to be woken once the mutex is let
// go, because the first thing a woken worker does is issue its next operation, which takes it.
bool let_finish(ControlGate& the_gate, std::uint64_t ticket) {
  if (ticket <= the_gate.finished_ticket.load(std::memory_order_relaxed)) return false;
  the_gate.finished_ticket.store(ticket, std::memory_order_release);
  the_gate.finish_signal.fetch_add(1, std::memory_order_seq_cst);
  return the_gate.sleeping_callers.load(std::memory_order_seq_cst) > 0;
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
               the_gate.finished_ticket.load(std::memory_order_relaxed);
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
    const bool wake_callers = let_finish(the_gate, std::max(next.ticket, the_gate.closed_ticket));
    stay_until = Clock::now() + window_stays_for_next;
    if (wake_callers) {
      lock.unlock();
      wake_all(the_gate.finish_signal);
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

bool has_finished(const ControlGate& the_gate, std::uint64_t ticket) {
  return the_gate.finished_ticket.load(std::memory_order_acquire) >= ticket;
}

void wait_until_finished(ControlGate& the_gate, std::uint64_t ticket) {
  if (watch_for(worker_watching(), [&] { return has_finished(the_gate, ticket); })) return;
  the_gate.sleeping_callers.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    const std::uint32_t signal = the_gate.finish_signal.load(std::memory_order_seq_cst);
    if (has_finished(the_gate, ticket)) break;
    sleep_while_unchanged(the_gate.finish_signal, signal);
  }
  the_gate.sleeping_callers.fetch_sub(1, std::memory_order_relaxed);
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
  } else if (let_finish(the_gate, the_gate.last_ticket)) {
    lock.unlock();
    wake_all(the_gate.finish_signal);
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
  wait_until_finished(the_gate, ticket);
}
