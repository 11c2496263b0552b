#pragma once
// What the program does with its command line, its environment and its settings file before
// its window opens.

#include <optional>

// --help, --version and --list-definitions print to standard output and answer 0. A command
// line that cannot be read, a site, proxy or download client that is not usable
// (app/site_choice.h, app/client_choice.h) or a site definition that cannot be used
// (sites/definition_choice.h, sites/definition_reader.h) gets one line on standard error and
// answers 2; when standard error is no terminal, the refusal also shows in a message window, and
// the program ends with status 2 once it has been closed. A key of the settings file that is not
// read (app/settings_keys.h) gets a warning line on standard error and changes nothing else.
// Otherwise the site, the proxy and the definition are set for every search to come, and where
// magnet links go for every resolution. Then the subcommands "search" and "magnet"
// (app/terminal_search.h) run and answer their exit status; without one the answer is none: the
// window opens.
std::optional<int> apply_command_line(int argc, const char* const* argv);
