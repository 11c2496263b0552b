#pragma once
// The program's command line and its settings file, read with the toolkit's command line parser
// and its INI settings reader: options as any Linux program takes them ("-h", "--site VALUE",
// "--site=VALUE"), and "group/key" values of an INI file.

#include <map>
#include <optional>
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
  std::map<std::string, std::string> given;
  // The arguments that are not options, in their order.
  std::vector<std::string> arguments;
  // One line saying what is wrong with the command line; empty when it was understood.
  std::string error;
};

// Reads the program's arguments (argv[0] is the program) against `options`. An unknown option, a
// missing value and more than `arguments_taken` arguments that are not options are errors.
ParsedCommandLine parse_command_line(int argc, const char* const* argv,
                                     const std::vector<CommandLineOption>& options,
                                     std::size_t arguments_taken = 0);

// "Usage: PROGRAM [options] ARGUMENTS", `description`, then each option with its description.
std::string command_line_help(const std::string& program, const std::string& description,
                              const std::vector<CommandLineOption>& options,
                              const std::string& arguments = std::string());

// The value of `key` ("group/name") in the INI file at `path`; none when the file or the key is
// not there. A value the format reads as a list (it holds commas) comes back with its items
// joined by ", ", much as it was written.
std::optional<std::string> settings_value(const std::string& path, const std::string& key);

// Every key of the INI file at `path` as "group/key" ("key" for one before any group), in the
// reader's order; none when the file is not there.
std::vector<std::string> settings_keys(const std::string& path);
