/*
 * Tests the command-line parser and its help text against one fixed option table. Each case goes
 * through a helper that puts a program name first, then checks three results: the error, the
 * options given (keyed by each option's last listed name, so -h shows up as "help") and the
 * leftover arguments. The parse cases cover Linux-style forms: grouped one-letter options, values
 * run on, after = or in the next argument, and the -- separator. The error cases require that any
 * failure leaves both the given map and the arguments empty.
 */
#include "app/command_line_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Each entry holds its names, a description and a value placeholder. An empty placeholder means
// the option takes no value, so "--help=1" is an error, while "-ph" gives page the value "h".
const std::vector<CommandLineOption> options = {
    {{"h", "help"}, "Shows this help and ends.", ""},
    {{"v", "version"}, "Shows the version and ends.", ""},
    {{"site"}, "The site to search.", "address"},
    {{"p", "page"}, "The result page.", "n"},
};

// "fenlowe" fills argv[0], which the parser reads past as main's argv would. arguments_taken is
// how many plain arguments are allowed: with 1, {"a", "b", "c"} fails on "b".
ParsedCommandLine parsed(std::vector<const char*> arguments, std::size_t arguments_taken) {
  arguments.insert(arguments.begin(), "fenlowe");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data(), options,
                            arguments_taken);
}

TEST(CommandLineOptions, ReadsOptionsAsLinuxProgramsTakeThem) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    std::size_t arguments_taken;
    std::map<std::string, std::string> given;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {"nothing", {}, 0, {}, {}},
      {"a value in the next argument", {"--site", "x"}, 0, {{"site", "x"}}, {}},
      {"a value after =", {"--site=a=b"}, 0, {{"site", "a=b"}}, {}},
      {"an empty value", {"--site="}, 0, {{"site", ""}}, {}},
      {"the last value given wins", {"--site", "a", "--site=b"}, 0, {{"site", "b"}}, {}},
      {"a value that looks like an option", {"--site", "--help"}, 0, {{"site", "--help"}}, {}},
      {"one-letter options together", {"-hv"}, 0, {{"help", ""}, {"version", ""}}, {}},
      {"a one-letter option's value run on", {"-p3"}, 0, {{"page", "3"}}, {}},
      {"a one-letter option's value after =", {"-p=3"}, 0, {{"page", "3"}}, {}},
      {"a one-letter option's value next", {"-hp", "4"}, 0, {{"help", ""}, {"page", "4"}}, {}},
      {"letters after one that takes a value are its value", {"-ph"}, 0, {{"page", "h"}}, {}},
      {"options after an argument", {"word", "--site", "x"}, 1, {{"site", "x"}}, {"word"}},
      {"arguments after --", {"a", "--", "-h", "--site"}, 3, {}, {"a", "-h", "--site"}},
      {"a lone dash is an argument", {"-"}, 1, {}, {"-"}},
  };
  for (const Case& one : cases) {
    const ParsedCommandLine result = parsed(one.arguments, one.arguments_taken);
    EXPECT_EQ(result.error, "") << one.name;
    EXPECT_EQ(result.given, one.given) << one.name;
    EXPECT_EQ(result.arguments, one.rest) << one.name;
  }
}

// With a single dash, "-site" is read as the letters s, i, t and e, none of which is a short
// option, so all four are named.
TEST(CommandLineOptions, NamesWhatIsWrongAndGivesNothingElse) {
  struct Case {
    std::vector<const char*> arguments;
    std::size_t arguments_taken;
    std::string error;
  };
  const Case cases[] = {
      {{"--site"}, 0, "Missing value after '--site'."},
      {{"-hp"}, 0, "Missing value after '-hp'."},
      {{"--help=1"}, 0, "Unexpected value after '--help'."},
      {{"-hv=1"}, 0, "Unexpected value after '-hv'."},
      {{"--bogus=1"}, 0, "Unknown option 'bogus'."},
      {{"-hx"}, 0, "Unknown option 'x'."},
      {{"--Site", "x"}, 0, "Unknown option 'Site'."},
      {{"-site", "x"}, 0, "Unknown options: s, i, t, e."},
      {{"--bogus", "-x"}, 0, "Unknown options: bogus, x."},
      // A missing or unexpected value is named before unknown options, the last one first.
      {{"--bogus", "--site"}, 0, "Missing value after '--site'."},
      {{"--help=1", "--version=2", "--bogus"}, 0, "Unexpected value after '--version'."},
      {{"stray"}, 0, "unexpected argument \"stray\""},
      {{"a", "b", "c"}, 1, "unexpected argument \"b\""},
      {{"a", "b", "--bogus"}, 1, "Unknown option 'bogus'."},
  };
  for (const Case& one : cases) {
    const ParsedCommandLine result = parsed(one.arguments, one.arguments_taken);
    // Every error case has at least one argument, so front() is always valid here.
    EXPECT_EQ(result.error, one.error) << one.arguments.front();
    EXPECT_TRUE(result.given.empty()) << one.arguments.front();
    EXPECT_TRUE(result.arguments.empty()) << one.arguments.front();
  }
}

TEST(CommandLineOptions, HelpWrapsEachDescriptionBesideTheNames) {
  const std::vector<CommandLineOption> shown = {
      {{"help"}, "Shows this help and ends.", ""},
      {{"site"},
       "The site to search: http:// or https://, a host and an optional port. Wins over "
       "FENLOWE_SITE and the settings file.",
       "address"},
      {{"v"}, "Two lines:\nthe second.", ""},
  };
  // Names are padded to one column: two spaces, plus "--site <address>" (the longest, 16
  // characters), plus two more, gives column 20. Descriptions wrap there so each line stays within
  // 80 characters: adding " optional" to the first site line would make it 83. An embedded newline
  // also starts a new line at that indent.
  EXPECT_EQ(command_line_help("fenlowe search", "Prints rows.", shown, "KEYWORD"),
            "Usage: fenlowe search [options] KEYWORD\n"
            "Prints rows.\n"
            "\n"
            "Options:\n"
            "  --help            Shows this help and ends.\n"
            "  --site <address>  The site to search: http:// or https://, a host and an\n"
            "                    optional port. Wins over FENLOWE_SITE and the settings file.\n"
            "  -v                Two lines:\n"
            "                    the second.\n"
            "\n"
            "Arguments:\n"
            "  KEYWORD\n");
}

}  // namespace
