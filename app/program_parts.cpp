/*
 * Finds the program file of a part and replaces the process with it, leaving the choice of part to
 * the caller.
 */
#include "app/program_parts.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Plain system calls rather than the C++ library's file system routines: this program links the
// C++ library in, and those would make it many times larger.
std::string part_program(const char* name) {
  char running[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", running, sizeof running);
  // readlink adds no terminating zero and silently truncates, so a result that fills the buffer is
  // treated like a failure, and the installed folder is used.
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof running) {
    return std::string(FENLOWE_INSTALLED_PARTS_FOLDER) + "/" + name;
  }
  std::string folder(running, static_cast<std::size_t>(length));
  folder.resize(folder.rfind('/'));
  // Run from the build folder, the parts sit beside the running program; elsewhere they are found
  // under it by a relative path.
  if (folder == FENLOWE_BUILD_PROGRAM_FOLDER) return folder + "/" + name;
  return folder + "/" + FENLOWE_PARTS_FROM_PROGRAM + "/" + name;
}

}  // namespace

bool names_a_subcommand(int argc, const char* const* argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  return first == "search" || first == "magnet";
}

int become_program_part(ProgramPart part, char** argv) {
  const bool window = part == ProgramPart::window;
  const std::string program =
      part_program(window ? FENLOWE_WINDOW_PROGRAM : FENLOWE_TERMINAL_PROGRAM);
  execv(program.c_str(), argv);
  // execv returns only on failure; errno is saved before fprintf can change it.
  const int failure = errno;
  std::fprintf(stderr, "fenlowe: %s: %s: %s\n",
               window ? "cannot open a window" : "cannot run a subcommand", program.c_str(),
               std::strerror(failure));
  return window ? 1 : 2;
}
