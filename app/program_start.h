#pragma once
// What the program does with its command line, its environment and its settings file before
// its window opens, or instead of it. No window and no toolkit: the subcommands run here in a
// program that never loads the window's libraries (app/program_parts.h).

#include <optional>
#include <string>

#include "platform/download_client/client_settings.h"

struct ProgramStart {
  // Set when the program ends here, with this status: after --help, --version or
  // --list-definitions, a refusal, or a subcommand's run. None: the window opens.
  std::optional<int> status{};
  // The reason of a refusal, already on standard error; empty when nothing was refused.
  std::string refusal{};
  // Where magnet links go (none: the desktop's URL opener), for the window to set.
  std::optional<ClientSettings> download_client{};
};

// --help, --version and --list-definitions print to standard output and end with status 0. A
// command line that cannot be read, a site, proxy or download client that is not usable
// (app/site_choice.h, app/client_choice.h) or a site definition that cannot be used
// (sites/definition_choice.h, sites/definition_reader.h) gets one line on standard error and
// ends with status 2. A key of the settings file that is not read (app/settings_keys.h) gets a
// warning line on standard error and changes nothing else. Otherwise the site, the proxy and the
// definition are set for every search to come, and the subcommands "search" and "magnet"
// (app/terminal_search.h) run and end with their exit status; without one the window is to open.
ProgramStart read_command_line(int argc, const char* const* argv);
