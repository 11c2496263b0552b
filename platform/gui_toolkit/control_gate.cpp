#include "platform/gui_toolkit/control_gate.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/threads/program_end.h"

namespace {

// The operation and its caller's answer live with the caller, who waits until the operation has
// run or the gate has let it go.
struct PendingOperation {
  const std::function<void()>* operation = nullptr;
  bool finished = false;
};

// Workers still running when the program ends may call in at any time, so the gate is never
// destroyed.
struct ControlGate {
  std::mutex mutex;
  // Guarded by the mutex.
  bool open = false;
  QObject* window_context = nullptr;
  std::deque<PendingOperation*> pending;
  // Whether the window's thread has been asked to carry out the pending operations and has not
  // yet begun.
  bool carrying_asked = false;
  // Notified whenever operations have finished or been let go.
  std::condition_variable finished;

  std::atomic<std::thread::id> window_thread;
  // Window's thread only: an operation that dispatches events must not start the next one early.
  bool carrying = false;
  // Window's thread only: whether it runs an operation another thread handed over.
  bool running_handed_over = false;
};

ControlGate& gate() {
  static ControlGate& the_gate = never_destroyed<ControlGate>();
  return the_gate;
}

// Mutex held.
void ask_window_thread_to_carry(ControlGate& the_gate);

void carry_pending_operations() {
  ControlGate& the_gate = gate();
  std::unique_lock lock(the_gate.mutex);
  the_gate.carrying_asked = false;
  // Called again from inside an operation that dispatches events: the operations after it wait
  // until it has run, and are asked for again then.
  if (the_gate.carrying) return;
  the_gate.carrying = true;
  // Only the operations that wait already: those issued meanwhile wait for the next turn, after
  // the window's other events, which workers writing without pause would otherwise hold back.
  for (std::size_t waiting = the_gate.pending.size(); waiting > 0 && !the_gate.pending.empty();
       --waiting) {
    PendingOperation& next = *the_gate.pending.front();
    the_gate.pending.pop_front();
    lock.unlock();
    the_gate.running_handed_over = true;
    (*next.operation)();
    the_gate.running_handed_over = false;
    lock.lock();
    next.finished = true;
    lock.unlock();
    the_gate.finished.notify_all();
    lock.lock();
  }
  the_gate.carrying = false;
  if (!the_gate.pending.empty()) ask_window_thread_to_carry(the_gate);
}

void ask_window_thread_to_carry(ControlGate& the_gate) {
  if (the_gate.carrying_asked || !the_gate.open) return;
  the_gate.carrying_asked = true;
  QMetaObject::invokeMethod(the_gate.window_context, &carry_pending_operations,
                            Qt::QueuedConnection);
}

}  // namespace

bool on_window_thread() {
  return std::this_thread::get_id() == gate().window_thread.load();
}

bool writes_for_a_worker() {
  return !on_window_thread() || gate().running_handed_over;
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
  {
    std::lock_guard lock(the_gate.mutex);
    the_gate.open = false;
    the_gate.window_context = nullptr;
    the_gate.carrying_asked = false;
    // An operation that is running (it closed the window itself) finishes once it has run.
    for (PendingOperation* waiting : the_gate.pending) waiting->finished = true;
    the_gate.pending.clear();
  }
  the_gate.finished.notify_all();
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
  PendingOperation pending{&operation};
  the_gate.pending.push_back(&pending);
  ask_window_thread_to_carry(the_gate);
  the_gate.finished.wait(lock, [&] { return pending.finished; });
}
