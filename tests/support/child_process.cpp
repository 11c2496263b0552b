/*
 * Runs a program as a child process for a test and collects what it writes, and lets a test rerun
 * itself alone in a fresh copy of the test program. The constructor builds argument and
 * environment arrays, makes pipes and forks. ended_within then alternates draining the pipes, a
 * non-blocking waitpid and a poll until the child ends or the limit passes, and the destructor
 * kills and reaps a child still running. The fresh copy is /proc/self/exe filtered to the current
 * test, with a variable naming it that in_fresh_process checks.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Names the test whose body runs in the fresh copy.
constexpr char fresh_process_variable[] = "FENLOWE_FRESH_PROCESS_TEST";

// The pointers point into `texts`, which must stay alive and unchanged until execve; the null
// entry ends the array as execve requires.
std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what `fd` holds now into `text`; closes it and sets it to -1 once the writers are gone.
void read_available(int& fd, std::string& text) {
  // The read end is non-blocking, so an empty pipe ends the loop with EAGAIN and leaves fd open;
  // only a read of 0 means no writer is left. With fd at -1 nothing is read.
  char buffer[4096];
  while (fd >= 0) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      if (got == 0) {
        close(fd);
        fd = -1;
      }
      return;
    }
  }
}

// A pipe whose reading end does not block and whose ends close on exec; false when none could
// be made.
bool make_pipe(int (&ends)[2]) {
  // O_CLOEXEC keeps the pipe ends out of the exec'd program; the copies dup2 makes on standard
  // output and error do not carry the flag, so only those survive the exec.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return true;
}

std::string current_test_name() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return "";
  return std::string(test->test_suite_name()) + "." + test->name();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extra_environment,
                           const ChildOptions& options) {
  // With no arguments pid_ stays -1 and started() is false.
  if (arguments.empty()) return;
  // Everything the child needs is made before the fork: between fork and exec only
  // async-signal-safe calls are allowed.
  std::vector<std::string> argument_texts = arguments;
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment_texts;
  // An inherited entry is dropped when an added variable or a removed name matches its name; the
  // added ones are appended after, so an inherited PATH=/a with an added PATH=/b leaves only
  // PATH=/b.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const bool replaced =
        std::any_of(extra_environment.begin(), extra_environment.end(),
                    [&](const std::string& extra) { return name_of(extra) == name_of(*entry); });
    const bool removed =
        std::any_of(options.removed_variables.begin(), options.removed_variables.end(),
                    [&](const std::string& name) { return name == name_of(*entry); });
    if (!replaced && !removed) environment_texts.emplace_back(*entry);
  }
  environment_texts.insert(environment_texts.end(), extra_environment.begin(),
                           extra_environment.end());
  std::vector<char*> argv = null_terminated(argument_texts);
  std::vector<char*> envp = null_terminated(environment_texts);

  int output[2];
  if (!make_pipe(output)) return;
  // Without errors apart, the standard error goes into the output's pipe.
  int errors[2] = {output[0], output[1]};
  if (options.errors_apart && !make_pipe(errors)) {
    close(output[0]);
    close(output[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // _exit after a failed execve keeps the child from returning into the test program's code; it
    // then reports 127.
    _exit(127);
  }
  // Closing the parent's write end is what lets a read return 0 once the child's copies are
  // closed.
  close(output[1]);
  if (options.errors_apart) close(errors[1]);
  output_fd_ = output[0];
  if (options.errors_apart) errors_fd_ = errors[0];
  if (pid_ < 0) {
    for (int* fd : {&output_fd_, &errors_fd_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return;
  }
  // A pidfd becomes readable when the child ends, so poll can wake for it; it is -1 where the call
  // fails.
  exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
  // SIGKILL and then a blocking waitpid, retried when a signal interrupts it, so the child is
  // reaped before the descriptors close.
  if (started() && !ended_) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &wait_status_, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {output_fd_, errors_fd_, exit_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProcess::read_available_output() {
  read_available(output_fd_, output_);
  read_available(errors_fd_, errors_);
}

bool ChildProcess::ended_within(std::chrono::milliseconds limit) {
  if (!started()) return false;
  const Clock::time_point deadline = Clock::now() + limit;
  // Draining before each wait keeps a full pipe from stalling the child. With a limit of 0 ms this
  // is one read and one waitpid, then false if it still runs.
  while (!ended_) {
    read_available_output();
    if (waitpid(pid_, &wait_status_, WNOHANG) == pid_) {
      ended_ = true;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Without a descriptor for the child's end (an old kernel), its end is looked for at least
    // ten times a second.
    pollfd watched[] = {{output_fd_, POLLIN, 0}, {errors_fd_, POLLIN, 0}, {exit_fd_, POLLIN, 0}};
    const auto slice = exit_fd_ >= 0 ? left : std::min(left, std::chrono::milliseconds(100));
    // poll skips negative descriptors, so pipes already closed or never made are ignored.
    poll(watched, 3, static_cast<int>(slice.count()));
  }
  // What is still in the pipe; a grandchild that kept the pipe open is not waited for.
  read_available_output();
  return true;
}

void ChildProcess::send_signal(int signal_number) {
  if (started() && !ended_) kill(pid_, signal_number);
}

bool ChildProcess::exited_with(int code) const {
  return exit_code() == code;
}

std::optional<int> ChildProcess::exit_code() const {
  if (!ended_ || !WIFEXITED(wait_status_)) return std::nullopt;
  return WEXITSTATUS(wait_status_);
}

std::string ChildProcess::how_it_ended() const {
  if (!started()) return "never started";
  if (!ended_) return "still running";
  if (WIFEXITED(wait_status_)) return "exited with " + std::to_string(WEXITSTATUS(wait_status_));
  if (WIFSIGNALED(wait_status_)) {
    return "killed by signal " + std::to_string(WTERMSIG(wait_status_)) + " (" +
           strsignal(WTERMSIG(wait_status_)) + ")";
  }
  return "ended with wait status " + std::to_string(wait_status_);
}

bool in_fresh_process() {
  const char* named = std::getenv(fresh_process_variable);
  // True only in the copy started for this very test, since the variable holds that test's name.
  return named != nullptr && named == current_test_name();
}

std::string expect_passes_in_fresh_process(std::chrono::milliseconds limit) {
  const std::string name = current_test_name();
  ChildProcess copy({"/proc/self/exe", "--gtest_filter=" + name},
                    {std::string(fresh_process_variable) + "=" + name});
  if (!copy.started()) {
    ADD_FAILURE() << "the fresh copy of the test program did not start";
  } else if (!copy.ended_within(limit)) {
    ADD_FAILURE() << "the fresh copy still ran after " << limit.count()
                  << " ms and was killed; its output so far:\n"
                  << copy.output();
  } else {
    EXPECT_TRUE(copy.exited_with(0))
        << "the fresh copy " << copy.how_it_ended() << "; its output:\n"
        << copy.output();
  }
  return copy.output();
}
