#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs the program once, living `life_after_start` microseconds after its worker starts; answers
// its wait status, or -1 if it had not ended after `limit` (it is then killed).
int run_with_limit(int life_after_start, std::chrono::milliseconds limit) {
  const std::string argument = std::to_string(life_after_start);
  pid_t child = fork();
  if (child == 0) {
    execl(EARLY_EXIT_PROGRAM, EARLY_EXIT_PROGRAM, argument.c_str(), nullptr);
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  return status;
}

// The race is between the program's end and a worker's first use of the service, so the program
// ends at moments spread over the first milliseconds of that use; a sanitized build also checks
// for leaks at each end.
TEST(EarlyExit, AProgramEndingWhileAWorkerOpensTheServiceEndsCleanly) {
  for (int life_after_start = 0; life_after_start < 3000; life_after_start += 100) {
    int status = run_with_limit(life_after_start, 30s);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "ended " << life_after_start << " microseconds after the worker started, status "
        << status;
  }
}

}  // namespace
