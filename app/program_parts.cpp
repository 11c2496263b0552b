#include "app/program_parts.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

std::filesystem::path part_program(const char* name) {
  std::error_code error;
  const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::path(FENLOWE_INSTALLED_PARTS_FOLDER) / name;
  if (running.parent_path() == std::filesystem::path(FENLOWE_BUILD_PROGRAM_FOLDER)) {
    return running.parent_path() / name;
  }
  return (running.parent_path() / FENLOWE_PARTS_FROM_PROGRAM / name).lexically_normal();
}

}  // namespace

bool names_a_subcommand(int argc, const char* const* argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  return first == "search" || first == "magnet";
}

int become_program_part(ProgramPart part, char** argv) {
  const bool window = part == ProgramPart::window;
  const std::filesystem::path program =
      part_program(window ? FENLOWE_WINDOW_PROGRAM : FENLOWE_TERMINAL_PROGRAM);
  execv(program.c_str(), argv);
  const int failure = errno;
  std::fprintf(stderr, "fenlowe: %s: %s: %s\n", window ? "cannot open a window" : "cannot run",
               program.c_str(), std::strerror(failure));
  return window ? 1 : 2;
}
