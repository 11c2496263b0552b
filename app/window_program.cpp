/*
 * Finds the window program relative to the running executable and replaces this process with it.
 */
#include "app/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path window_program() {
  std::error_code error;
  const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
  // If /proc/self/exe cannot be read, the installed path is used.
  if (error) return FENLOWE_INSTALLED_WINDOW_PROGRAM;
  if (running.parent_path() == std::filesystem::path(FENLOWE_BUILD_PROGRAM_FOLDER)) {
    return running.parent_path() / FENLOWE_WINDOW_PROGRAM_NAME;
  }
  // lexically_normal collapses the ".." parts of the relative path.
  return (running.parent_path() / FENLOWE_WINDOW_PROGRAM_FROM_PROGRAM).lexically_normal();
}

}  // namespace

int become_window_program(char** argv) {
  const std::filesystem::path program = window_program();
  execv(program.c_str(), argv);
  // execv returns only on failure, so errno is read at once.
  const int failure = errno;
  std::fprintf(stderr, "fenlowe: cannot open a window: %s: %s\n", program.c_str(),
               std::strerror(failure));
  return 1;
}
