#pragma once
// The program's command line read as any Linux program reads one, without a toolkit, so that the
// subcommands start without loading the window's libraries: "-h" and "-hv" (one-letter options
// run together), "--site VALUE", "--site=VALUE", "-pVALUE" and "-p=VALUE" for a one-letter option
// that takes a value, and "--" before arguments that start with a dash. Options may come before
// or after the other arguments. The errors and the help read as they always have.

#include <map>
#include <string>
#include <vector>

struct CommandLineOption {
  // One letter for "-h", more for "--help"; the last name is the one the option is known by.
  std::vector<std::string> names;
  std::string description;
  // Shown in the help as the value the option takes; empty for an option that takes none.
  std::string value_name;
};

struct ParsedCommandLine {
  // Each option given, under the name it is known by, with the last value given for it ("" for
  // an option that takes none).
  std::map<std::string, std::string> given{};
  // The arguments that are not options, in their order.
  std::vector<std::string> arguments{};
  // One line saying what is wrong with the command line; empty when it was understood. A missing
  // or unexpected value is named before unknown options ("Missing value after '--site'.",
  // "Unexpected value after '--help'.", "Unknown option 'x'.", "Unknown options: x, y."), and
  // more than `arguments_taken` arguments after those ("unexpected argument \"x\"").
  std::string error{};
};

// Reads the program's arguments (argv[0] is the program) against `options`. An unknown option, a
// missing value, a value given to an option that takes none and more than `arguments_taken`
// arguments that are not options are errors.
ParsedCommandLine parse_command_line(int argc, const char* const* argv,
                                     const std::vector<CommandLineOption>& options,
                                     std::size_t arguments_taken = 0);

// "Usage: PROGRAM [options] ARGUMENTS", `description`, then each option with its description,
// wrapped to 79 columns beside the options' names, then ARGUMENTS under "Arguments:". Widths are
// counted in bytes: the help is ASCII.
std::string command_line_help(const std::string& program, const std::string& description,
                              const std::vector<CommandLineOption>& options,
                              const std::string& arguments = std::string());
