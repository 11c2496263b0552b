#pragma once
// What the program does with its command line, its environment and its settings file before
// its window opens.

#include <optional>

// --help, --version and --list-definitions print to standard output and answer 0. A command
// line that cannot be read, a site or proxy that is not usable (app/site_choice.h) or a site
// definition that cannot be used (sites/definition_choice.h, sites/definition_reader.h) gets one
// line on standard error and answers 2. Otherwise the site, the proxy and the definition are set
// for every search to come. Then the subcommands "search" and "magnet" (app/terminal_search.h)
// run and answer their exit status; without one the answer is none: the window opens.
std::optional<int> apply_command_line(int argc, const char* const* argv);
