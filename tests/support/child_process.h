#pragma once
// Runs a program of the build as a child process, with a deadline: a child that overruns it is
// killed, and the run says so, so a hang fails by name instead of holding the tests up.

#include <chrono>
#include <string>
#include <vector>

struct ChildRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status = -1;     // as waitpid reports it
  bool overran = false;
  // When the child was seen to have ended (steady clock).
  std::chrono::steady_clock::time_point ended;

  bool exited_with(int code) const;
};

// `environment` entries ("NAME=value") are added to this process's environment, replacing
// variables of the same name.
ChildRun run_child(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, std::chrono::milliseconds limit);
