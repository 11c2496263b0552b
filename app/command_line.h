#pragma once
// What the window's program does with its command line, its environment and its settings file
// before its window opens.

#include <optional>

// As read_command_line (app/program_start.h). In addition, when standard error is no terminal
// and no subcommand was named, a refusal also shows in a message window, and the program ends
// with status 2 once it has been closed; and when the window is to open, where magnet links go
// is set for every resolution. Answers the status to end with; none: the window opens.
std::optional<int> apply_command_line(int argc, const char* const* argv);
