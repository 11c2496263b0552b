#include "platform/gui_toolkit/control_gate.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct PendingOperation {
  std::function<void()> operation;
  bool finished = false;
};

// Workers still running when the program ends may call in at any time, so the gate is never
// destroyed.
struct ControlGate {
  std::mutex mutex;
  std::condition_variable finished;
  bool open = false;
  QObject* window_context = nullptr;
  std::deque<std::shared_ptr<PendingOperation>> pending;
  std::atomic<std::thread::id> window_thread;
};

ControlGate& gate() {
  static ControlGate& the_gate = *new ControlGate;
  return the_gate;
}

void run_pending_operations() {
  ControlGate& the_gate = gate();
  for (;;) {
    std::shared_ptr<PendingOperation> next;
    {
      std::lock_guard lock(the_gate.mutex);
      if (the_gate.pending.empty()) return;
      next = the_gate.pending.front();
      the_gate.pending.pop_front();
    }
    next->operation();
    {
      std::lock_guard lock(the_gate.mutex);
      next->finished = true;
    }
    the_gate.finished.notify_all();
  }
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
  the_gate.open = true;
}

void close_control_gate() {
  ControlGate& the_gate = gate();
  {
    std::lock_guard lock(the_gate.mutex);
    the_gate.open = false;
    the_gate.window_context = nullptr;
    for (auto& pending : the_gate.pending) pending->finished = true;
    the_gate.pending.clear();
  }
  the_gate.finished.notify_all();
}

void run_on_window_thread(std::function<void()> operation) {
  ControlGate& the_gate = gate();
  std::unique_lock lock(the_gate.mutex);
  if (!the_gate.open) return;
  if (on_window_thread()) {
    lock.unlock();
    operation();
    return;
  }
  auto pending = std::make_shared<PendingOperation>(PendingOperation{std::move(operation)});
  the_gate.pending.push_back(pending);
  QMetaObject::invokeMethod(the_gate.window_context, &run_pending_operations, Qt::QueuedConnection);
  the_gate.finished.wait(lock, [&] { return pending->finished; });
}
