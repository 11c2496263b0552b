/*
 * Checks how a site definition file is chosen, where the user's definitions folder is, and how
 * both folders are listed. choose_definition gets its sources through a designated-initializer
 * struct and a file-exists callback backed by a fixed set of paths, so it needs no real files. The
 * listing test instead writes definitions into a temporary folder and reads them back. Sources are
 * taken in the order option, environment variable, settings file. A name is looked up in the
 * user's folder before the installed one.
 */
#include "sites/definition_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// These are the only paths the existence callback reports; every other path counts as missing.
const std::set<std::string> files_present = {"/home/u/.config/fenlowe/sites/mine.toml",
                                             "/xdg/fenlowe/sites/demo-gbk.toml",
                                             "/usr/share/fenlowe/sites/demo-gbk.toml",
                                             "/usr/share/fenlowe/sites/built-in.toml",
                                             "./local.toml",
                                             "defs/other"};

struct ChoiceCase {
  const char* what;
  DefinitionSources sources;
  DefinitionChoice choice;
};

TEST(ChooseDefinition, TakesTheFirstSourceSetAndFindsItsFile) {
  // xdg sets XDG_CONFIG_HOME, which moves the user's folder from HOME/.config to /xdg.
  const std::map<std::string, std::string> home = {{"HOME", "/home/u"}};
  const std::map<std::string, std::string> xdg = {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/xdg"}};
  const std::string installed = "/usr/share/fenlowe/sites";
  // An empty expected choice, with no file and no refusal, stands for the built-in definition.
  const ChoiceCase cases[] = {
      {"none set: the built-in definition",
       {.environment = home, .installed_folder = installed},
       {}},
      {"a name in the user's folder",
       {.definition_option = "mine", .environment = home, .installed_folder = installed},
       {.file = "/home/u/.config/fenlowe/sites/mine.toml"}},
      {"the user's folder first",
       {.definition_option = "demo-gbk", .environment = xdg, .installed_folder = installed},
       {.file = "/xdg/fenlowe/sites/demo-gbk.toml"}},
      {"then the installed one",
       {.definition_option = "built-in", .environment = xdg, .installed_folder = installed},
       {.file = "/usr/share/fenlowe/sites/built-in.toml"}},
      {"a file by its path",
       {.definition_option = "./local.toml", .environment = home},
       {.file = "./local.toml"}},
      {"a path without .toml",
       {.definition_option = "defs/other", .environment = home},
       {.file = "defs/other"}},
      {"the option before the environment",
       {.definition_option = "mine",
        .environment = {{"HOME", "/home/u"}, {"FENLOWE_DEFINITION", "demo-gbk"}},
        .settings_definition = "built-in",
        .installed_folder = installed},
       {.file = "/home/u/.config/fenlowe/sites/mine.toml"}},
      {"the environment before the settings file",
       {.environment = {{"HOME", "/home/u"}, {"FENLOWE_DEFINITION", "demo-gbk"}},
        .settings_definition = "built-in",
        .installed_folder = installed},
       {.file = "/usr/share/fenlowe/sites/demo-gbk.toml"}},
      {"an empty variable counts as not set",
       {.environment = {{"HOME", "/home/u"}, {"FENLOWE_DEFINITION", ""}},
        .settings_definition = "built-in",
        .installed_folder = installed},
       {.file = "/usr/share/fenlowe/sites/built-in.toml"}},
      // Refusals name the value, its source and where it was looked for.
      {"a name found nowhere",
       {.definition_option = "demo-big5", .environment = home, .installed_folder = installed},
       {.refusal = "--definition \"demo-big5\": no definition of that name in "
                   "/home/u/.config/fenlowe/sites or /usr/share/fenlowe/sites"}},
      {"a missing file",
       {.environment = {{"HOME", "/home/u"}, {"FENLOWE_DEFINITION", "/tmp/gone.toml"}}},
       {.refusal = "FENLOWE_DEFINITION \"/tmp/gone.toml\": no such definition file"}},
      {"not a name",
       {.environment = home,
        .settings_file = "/home/u/.config/fenlowe/fenlowe.conf",
        .settings_definition = "demo gbk"},
       {.refusal = "/home/u/.config/fenlowe/fenlowe.conf: [search] definition \"demo gbk\": not a "
                   "definition's name (letters, digits, \"-\", \"_\" and \".\") or a file (a path "
                   "with \"/\" or ending in .toml)"}},
      {"an empty option is not passed over",
       {.definition_option = "", .environment = home, .settings_definition = "built-in"},
       {.refusal = "--definition \"\": not a definition's name (letters, digits, \"-\", \"_\" and "
                   "\".\") or a file (a path with \"/\" or ending in .toml)"}},
  };
  for (const ChoiceCase& c : cases) {
    // The callback answers existence from files_present alone.
    const DefinitionChoice choice = choose_definition(
        c.sources, [](const std::string& file) { return files_present.contains(file); });
    EXPECT_EQ(choice.file, c.choice.file) << c.what;
    EXPECT_EQ(choice.refusal, c.choice.refusal) << c.what;
  }
}

TEST(UserDefinitionsFolder, FollowsTheConfigurationHome) {
  EXPECT_EQ(user_definitions_folder({{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/h"}}),
            "/xdg/fenlowe/sites");
  // A relative XDG_CONFIG_HOME is passed over for HOME/.config. With neither variable set, the
  // folder is empty.
  EXPECT_EQ(user_definitions_folder({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}}),
            "/h/.config/fenlowe/sites");
  EXPECT_EQ(user_definitions_folder({}), "");
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  // Writes in binary so the text's bytes, UTF-8 names included, reach the file unchanged. The
  // temporary stream is flushed and closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << text;
}

// Builds a minimal definition: a name, one address, a search page template, and a results pattern
// with link, title and magnet groups.
std::string definition_named(const std::string& name, const std::string& address) {
  return "name = \"" + name + "\"\naddresses = [\"" + address +
         "\"]\n[search]\npage = \"/s/{keyword}/{page}/\"\n[results]\n"
         "pattern = '<a href=\"(?<link>[^\"]*)\">(?<title>.*?)</a>(?<magnet>m:[^<]*)'\n";
}

TEST(ListDefinitions, ListsBothFoldersTheUsersFirst) {
  // Named after the process id so concurrent runs do not share the folder, and removed first in
  // case an earlier run left it behind.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("list-definitions-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "user");
  std::filesystem::create_directories(root / "installed");
  write_file(root / "installed" / "demo-gbk.toml", definition_named("演示站", "http://a.test"));
  write_file(root / "installed" / "copy-me.toml", definition_named("内置", "http://b.test"));
  write_file(root / "user" / "demo-gbk.toml", definition_named("我的", "http://c.test"));
  // The misspelled key gets this file refused, and the listing reports the refusal with its path,
  // line and column.
  write_file(root / "user" / "broken.toml", "nmae = 1\n");
  // Without the .toml ending, this file is not listed.
  write_file(root / "user" / "notes.txt", "not a definition");

  // The user's demo-gbk hides the installed one of the same name. Each line holds the name, then
  // the definition's name and address, or the refusal, separated by tabs. The entries here come
  // out in name order.
  const std::string listing = definitions_listing(
      list_definitions((root / "user").string(), (root / "installed").string()));
  EXPECT_EQ(listing, "broken\trefused: " + (root / "user" / "broken.toml").string() +
                         ":1:1: unknown key \"nmae\"\n"
                         "copy-me\t内置\thttp://b.test\n"
                         "demo-gbk\t我的\thttp://c.test\n");
  // A folder that is not there lists nothing.
  EXPECT_TRUE(list_definitions((root / "none").string(), "").empty());
  // Removes the temporary folder the test created.
  std::filesystem::remove_all(root);
}

}  // namespace
