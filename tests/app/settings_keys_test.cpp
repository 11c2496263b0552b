/*
 * Checks settings_key_warnings, which gets a settings file path and the keys read from it. It
 * returns one warning line per key the program does not read, in input order, each line prefixed
 * with the path.
 */
#include "app/settings_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Used only as text in the warnings; no file is read.
const std::string file = "/home/u/.config/fenlowe/fenlowe.conf";

TEST(SettingsKeyWarnings, NameEveryKeyThatIsNotReadWithItsFileAndGroup) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> warnings;
  };
  // A key the program reads, found in another group, gets a warning naming its group; the group
  // name is matched case-sensitively. Any other name is an unknown key. A name without a slash is
  // reported as in no group.
  const Case cases[] = {
      {"every key the program reads",
       {"search/site", "search/definition", "network/proxy", "client/kind", "client/address",
        "client/token", "client/user", "client/password"},
       {}},
      {"no keys", {}, {}},
      {"an unknown key", {"search/sitee"}, {file + ": [search] sitee: unknown key, ignored"}},
      {"an unknown group", {"colours/red"}, {file + ": [colours] red: unknown key, ignored"}},
      {"a known key in another group",
       {"network/site", "search/proxy"},
       {file + ": [network] site: ignored here; it belongs in group [search]",
        file + ": [search] proxy: ignored here; it belongs in group [network]"}},
      {"a group named in other letter case",
       {"Search/site"},
       {file + ": [Search] site: ignored here; it belongs in group [search]"}},
      {"a known key in no group",
       {"proxy"},
       {file + ": proxy (in no group): ignored here; it belongs in group [network]"}},
      {"an unknown key in no group",
       {"colour"},
       {file + ": colour (in no group): unknown key, ignored"}},
      {"read and unread keys mixed",
       {"search/site", "search/x", "client/kind"},
       {file + ": [search] x: unknown key, ignored"}},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(settings_key_warnings(file, one.keys), one.warnings) << one.name;
  }
}

}  // namespace
