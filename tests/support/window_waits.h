#pragma once
// Bounded waits for window tests. On the window's thread they keep the window's events flowing,
// so that workers' calls into the window are carried out meanwhile; with no window open, or on
// another thread, they only wait.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Waits until `done` holds or `limit` has passed; answers whether `done` held.
bool events_flow_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A worker thread of a window test.
class WindowWorker {
 public:
  // Runs `routine` on a thread of its own; `name` tells the worker apart in failure messages.
  WindowWorker(std::string name, std::function<void()> routine);
  // Waits for the routine as finished_within does, up to half a minute. A worker still running
  // then may yet use what the test is about to destroy, so the failure ends the test program.
  ~WindowWorker();
  WindowWorker(WindowWorker&&) = default;
  WindowWorker& operator=(WindowWorker&&) = delete;

  // Waits until the routine has returned or `limit` has passed; answers whether it returned.
  bool finished_within(std::chrono::milliseconds limit);
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<std::atomic<bool>> finished_;
  std::thread thread_;
};

// Runs `routine` on a WindowWorker and answers once it has returned. One that still runs after a
// minute fails the test, and is then waited for as the worker's destruction says.
void run_on_worker(std::function<void()> routine);
