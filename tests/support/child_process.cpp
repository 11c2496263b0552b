#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& additions) {
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> merged;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const bool replaced = std::any_of(additions.begin(), additions.end(), [&](const auto& added) {
      return name_of(added) == name_of(entry);
    });
    if (!replaced) merged.push_back(entry);
  }
  merged.insert(merged.end(), additions.begin(), additions.end());
  return merged;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is there without waiting; false once the pipe has closed.
bool drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    return got < 0;  // EAGAIN: open, nothing more for now
  }
}

}  // namespace

bool ChildRun::exited_with(int code) const {
  return !overran && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

ChildRun run_child(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, std::chrono::milliseconds limit) {
  // Everything the child needs is made before the fork: another thread of this process may hold
  // the allocator's lock at that moment.
  std::vector<std::string> argument_texts{program};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argument_pointers = pointers_to(argument_texts);
  std::vector<std::string> environment_texts = merged_environment(environment);
  std::vector<char*> environment_pointers = pointers_to(environment_texts);

  ChildRun run;
  int output_pipe[2];
  int error_pipe[2];
  if (pipe2(output_pipe, O_CLOEXEC) != 0) return run;
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    close(output_pipe[0]);
    close(output_pipe[1]);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const pid_t child = fork();
  if (child == 0) {
    dup2(output_pipe[1], STDOUT_FILENO);
    dup2(error_pipe[1], STDERR_FILENO);
    execve(program.c_str(), argument_pointers.data(), environment_pointers.data());
    _exit(127);
  }
  close(output_pipe[1]);
  close(error_pipe[1]);
  fcntl(output_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(error_pipe[0], F_SETFL, O_NONBLOCK);

  bool reaped = child < 0;
  bool output_open = true;
  bool errors_open = true;
  while (!reaped || output_open || errors_open) {
    if (!reaped && waitpid(child, &run.status, WNOHANG) == child) {
      reaped = true;
      run.ended = std::chrono::steady_clock::now();
    }
    if (output_open) output_open = drain(output_pipe[0], run.output);
    if (errors_open) errors_open = drain(error_pipe[0], run.errors);
    if (std::chrono::steady_clock::now() > deadline) {
      if (!reaped) {
        run.overran = true;
        kill(child, SIGKILL);
        waitpid(child, &run.status, 0);
        run.ended = std::chrono::steady_clock::now();
        reaped = true;
      }
      break;  // a grandchild may hold the pipes open
    }
    pollfd pipes[] = {{output_open ? output_pipe[0] : -1, POLLIN, 0},
                      {errors_open ? error_pipe[0] : -1, POLLIN, 0}};
    poll(pipes, 2, 2);
  }
  close(output_pipe[0]);
  close(error_pipe[0]);
  return run;
}
