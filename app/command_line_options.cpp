/*
 * Reads argv against a list of CommandLineOption and builds help text from the same list.
 * parse_command_line walks the arguments once. It sends long options to take_value and clusters of
 * one-letter options to read_letters, and all of them share one Reading: the given values keyed by
 * each option's last name, the unknown names seen and the last value error. The error message is
 * composed only after the whole command line is read. command_line_help sizes a names column from
 * the widest option and lets wrapped lay each description beside it.
 */
#include "app/command_line_options.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace {

const CommandLineOption* option_named(const std::vector<CommandLineOption>& options,
                                      std::string_view name) {
  for (const CommandLineOption& option : options) {
    if (std::find(option.names.begin(), option.names.end(), name) != option.names.end()) {
      return &option;
    }
  }
  return nullptr;
}

// Holds a reference to the caller's options, so it must not outlive the call of
// parse_command_line.
struct Reading {
  const std::vector<CommandLineOption>& options;
  ParsedCommandLine parsed{};
  std::vector<std::string> unknown{};
  // The last missing or unexpected value; it is named before unknown options.
  std::string value_error{};
};

// `option`, spelt `argument` on the command line, given with the text after the argument's first
// "=" as its value, or else with the next argument's, which `next` then steps past.
void take_value(Reading& reading, const CommandLineOption& option, std::string_view argument,
                int& next, int argc, const char* const* argv) {
  const std::size_t equals = argument.find('=');
  // The map entry is made before anything else. So an option that takes no value is recorded with
  // "" here, and one whose value turns out to be missing is still recorded, empty.
  std::string& value = reading.parsed.given[option.names.back()];
  if (option.value_name.empty()) {
    if (equals != std::string_view::npos) {
      reading.value_error =
          "Unexpected value after '" + std::string(argument.substr(0, equals)) + "'.";
    }
    return;
  }
  if (equals != std::string_view::npos) {
    value = argument.substr(equals + 1);
  } else if (next + 1 < argc) {
    value = argv[++next];
  } else {
    reading.value_error = "Missing value after '" + std::string(argument) + "'.";
  }
}

// "-hv", "-p3", "-p=3", "-hp 3": one-letter options run together, up to the first that takes a
// value, which takes the rest of the argument or else the next argument.
void read_letters(Reading& reading, std::string_view argument, int& next, int argc,
                  const char* const* argv) {
  const CommandLineOption* last = nullptr;
  // Trace of "-hp 3": 'h' takes no value and is recorded. 'p' takes one but is last in the
  // argument, so the loop breaks and take_value reads "3" from the next argument. For "-p3" the
  // value is the rest of the argument, and the function returns at once.
  for (std::size_t at = 1; at < argument.size(); ++at) {
    const CommandLineOption* option = option_named(reading.options, argument.substr(at, 1));
    if (option == nullptr) {
      reading.unknown.emplace_back(argument.substr(at, 1));
      last = nullptr;
      continue;
    }
    last = option;
    const bool value_follows = at + 1 < argument.size();
    if (!option->value_name.empty()) {
      if (value_follows) {
        const std::size_t value_at = argument[at + 1] == '=' ? at + 2 : at + 1;
        reading.parsed.given[option->names.back()] = argument.substr(value_at);
        return;
      }
      break;
    }
    // "-h=x" stops here, so take_value sees the '=' and sets the unexpected-value error.
    if (value_follows && argument[at + 1] == '=') break;
    reading.parsed.given[option->names.back()];
  }
  if (last != nullptr) take_value(reading, *last, argument, next, argc, argv);
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv,
                                     const std::vector<CommandLineOption>& options,
                                     std::size_t arguments_taken) {
  Reading reading{.options = options};
  bool only_arguments = false;
  for (int next = 1; next < argc; ++next) {
    const std::string_view argument = argv[next];
    // A lone "-" is an argument, and after "--" every argument is one, even one that starts with a
    // dash.
    if (only_arguments || argument == "-" || !argument.starts_with('-')) {
      reading.parsed.arguments.emplace_back(argument);
    } else if (argument == "--") {
      only_arguments = true;
    } else if (argument.starts_with("--")) {
      // With no '=' the length npos - 2 wraps to a huge count, and substr takes the rest.
      // "--site=x" gives 6 - 2 = 4 characters, "site".
      const std::string_view name = argument.substr(2, argument.find('=') - 2);
      if (const CommandLineOption* option = option_named(options, name)) {
        take_value(reading, *option, argument, next, argc, argv);
      } else {
        reading.unknown.emplace_back(name);
      }
    } else {
      read_letters(reading, argument, next, argc, argv);
    }
  }
  ParsedCommandLine& parsed = reading.parsed;
  if (!reading.value_error.empty()) {
    parsed.error = reading.value_error;
  } else if (reading.unknown.size() == 1) {
    parsed.error = "Unknown option '" + reading.unknown.front() + "'.";
  } else if (!reading.unknown.empty()) {
    parsed.error = "Unknown options: ";
    for (const std::string& name : reading.unknown) {
      parsed.error += name + (&name == &reading.unknown.back() ? "." : ", ");
    }
  } else if (parsed.arguments.size() > arguments_taken) {
    // Names the first argument beyond the number allowed: with arguments_taken 1 and arguments "a"
    // "b", the error quotes "b".
    parsed.error = "unexpected argument \"" + parsed.arguments[arguments_taken] + "\"";
  }
  // On any error the options and arguments read so far are dropped, so a caller sees only the
  // message.
  if (!parsed.error.empty()) return ParsedCommandLine{.error = parsed.error};
  return std::move(parsed);
}

namespace {

constexpr std::size_t help_width = 79;
constexpr std::size_t widest_names = 50;

bool is_space(char byte) {
  return std::isspace(static_cast<unsigned char>(byte)) != 0;
}

// `description` in lines beside `names`, each line at most 79 columns: broken at its last space
// that fits, at a line break, or where no space fits. Names wider than their column go on in
// further lines of their own.
std::string wrapped(const std::string& names, std::size_t names_width,
                    const std::string& description) {
  const std::string indent = "  ";
  std::size_t names_shown = 0;
  const auto next_names = [&] {
    std::string part = names.substr(std::min(names_shown, names.size()), names_width);
    names_shown += part.size();
    return part;
  };
  std::string text;
  // Room left for text after the indent, the names column and one space: names 23 wide give 79 -
  // (2 + 23 + 1) = 53 columns.
  const std::size_t room = help_width - (indent.size() + names_width + 1);
  std::size_t line_start = 0;
  std::size_t columns = 0;
  std::optional<std::size_t> last_space;
  for (std::size_t at = 0; at < description.size(); ++at) {
    ++columns;
    if (is_space(description[at])) last_space = at;
    std::optional<std::size_t> break_at;
    std::size_t next_line = 0;
    // A line is broken at its last space once it overflows, at a line break, or at the end of the
    // text or when no space has come and one more column would overflow. A space or line break
    // that ends a line is not shown.
    if (columns > room && last_space) {
      break_at = *last_space;
      next_line = *last_space + 1;
    } else if ((columns + 1 > room && !last_space) || at + 1 == description.size()) {
      break_at = at + 1;
      next_line = at + 1;
    } else if (description[at] == '\n') {
      break_at = at;
      next_line = at + 1;
    }
    if (!break_at) continue;
    std::string shown_names = next_names();
    // Once every name is shown, next_names gives "" and the padding leaves a blank names column
    // beside the rest of the description.
    shown_names.resize(std::max(shown_names.size(), names_width), ' ');
    text +=
        indent + shown_names + ' ' + description.substr(line_start, *break_at - line_start) + '\n';
    columns = 0;
    last_space.reset();
    line_start = next_line;
    // A line never starts with a space.
    if (line_start < description.size() && is_space(description[line_start])) ++line_start;
    at = line_start;
  }
  while (names_shown < names.size()) text += indent + next_names() + '\n';
  return text;
}

std::string names_shown(const CommandLineOption& option) {
  std::string shown;
  for (const std::string& name : option.names) {
    shown += (shown.empty() ? "" : ", ") + std::string(name.size() == 1 ? "-" : "--") + name;
  }
  if (!option.value_name.empty()) shown += " <" + option.value_name + ">";
  return shown;
}

}  // namespace

std::string command_line_help(const std::string& program, const std::string& description,
                              const std::vector<CommandLineOption>& options,
                              const std::string& arguments) {
  std::string text = "Usage: " + program + (options.empty() ? "" : " [options]") +
                     (arguments.empty() ? "" : " " + arguments) + "\n";
  if (!description.empty()) text += description + "\n";
  text += "\n";
  if (!options.empty()) text += "Options:\n";
  std::size_t names_width = 0;
  for (const CommandLineOption& option : options) {
    names_width = std::max(names_width, names_shown(option).size());
  }
  // One column wider than the widest names, capped at 50: "--client-address <URL>" is 22 bytes,
  // giving 23.
  names_width = std::min(widest_names, names_width + 1);
  for (const CommandLineOption& option : options) {
    text += wrapped(names_shown(option), names_width, option.description);
  }
  if (!arguments.empty()) {
    if (!options.empty()) text += "\n";
    text += "Arguments:\n" + wrapped(arguments, std::min(widest_names, arguments.size() + 1), "");
  }
  return text;
}
