#include "platform/threads/program_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void say_first() {
  std::fputs("first registered\n", stderr);
}
void say_second() {
  std::fputs("second registered\n", stderr);
}

// A test's death statement runs in a child process of its own.
class ProgramEnd : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProgramEnd, RunsEachExitRoutineOnceLatestFirstAndEndsWithTheStatus) {
  EXPECT_EXIT(
      {
        register_exit_routine(say_first);
        register_exit_routine(say_second);
        register_exit_routine(say_first);
        end_program(7);
      },
      testing::ExitedWithCode(7), "^second registered\nfirst registered\n$");
}

TEST_F(ProgramEnd, AnOrdinaryExitRunsTheExitRoutinesToo) {
  EXPECT_EXIT(
      {
        register_exit_routine(say_first);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^first registered\n$");
}

TEST_F(ProgramEnd, WhatAnExitRoutineWritesIsNotLostOnTheWayOut) {
  EXPECT_EXIT(
      {
        // Buffered, not yet written out when the program ends.
        std::setvbuf(stderr, nullptr, _IOFBF, 4096);
        register_exit_routine(say_first);
        end_program(0);
      },
      testing::ExitedWithCode(0), "^first registered\n$");
}

const std::string& greeting() {
  static const std::string text(100, 'x');
  return text;
}

std::atomic<long> greetings_read = 0;

// Registered before the static exists, so an ordinary exit runs it after destroying the static:
// it lets the worker go on reading for a while, where a sanitizer sees it read freed memory.
void let_the_worker_read_on() {
  const long read_before = greetings_read;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (greetings_read < read_before + 1000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
}

// An ordinary exit would destroy the function's static while the worker still reads it.
TEST_F(ProgramEnd, LeavesEveryStaticInPlaceForWorkersStillRunning) {
  EXPECT_EXIT(
      {
        std::atexit(let_the_worker_read_on);
        std::thread([] {
          for (;;) {
            std::string copy = greeting();
            if (copy.size() != 100 || copy.back() != 'x') std::abort();
            ++greetings_read;
          }
        }).detach();
        while (greetings_read < 1000) std::this_thread::yield();
        end_program(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
