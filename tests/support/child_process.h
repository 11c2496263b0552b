#pragma once
// Programs a test starts and waits for. Every wait has a limit: a child that overruns it is
// killed, so that the test fails by its name instead of hanging.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// How a child is started beyond its arguments and added variables.
struct ChildOptions {
  // Names of this process's variables that the child does not get (an added one it does).
  std::vector<std::string> removed_variables;
  // What the child writes to its standard error goes to errors() instead of output().
  bool errors_apart = false;
};

class ChildProcess {
 public:
  // Starts `arguments[0]` with `arguments`, what it writes to its standard output and error
  // collected together. `extra_environment` ("NAME=value") is added to this process's own, in
  // place of a variable of the same name.
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& extra_environment = {},
                        const ChildOptions& options = {});
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Collects the output until the child has ended or `limit` has passed; true once it has ended.
  bool ended_within(std::chrono::milliseconds limit);
  void send_signal(int signal_number);

  bool exited_with(int code) const;
  // The code it exited with; none while it runs or when a signal ended it.
  std::optional<int> exit_code() const;
  // "exited with 2", "killed by signal 9", "still running": for failure messages.
  std::string how_it_ended() const;
  // What the child wrote so far, as far as it has been collected.
  const std::string& output() const { return output_; }
  // With errors_apart, what the child wrote to its standard error so far; otherwise empty.
  const std::string& errors() const { return errors_; }

 private:
  void read_available_output();

  pid_t pid_ = -1;
  int output_fd_ = -1;
  int errors_fd_ = -1;
  int exit_fd_ = -1;  // readable once the child has ended
  bool ended_ = false;
  int wait_status_ = 0;
  std::string output_;
  std::string errors_;
};

// A test that must start from a fresh process (process-wide state, the program's exit) runs its
// body in a copy of the test program that runs that test alone. It begins
//   if (!in_fresh_process()) {
//     expect_passes_in_fresh_process(limit);
//     return;
//   }
// and what follows runs only in the copy.
bool in_fresh_process();
// Starts the copy, waits up to `limit` for it and fails the test, with the copy's output, unless
// it ended in time and exited with 0. Answers the copy's output, for the test to look into.
std::string expect_passes_in_fresh_process(std::chrono::milliseconds limit);
