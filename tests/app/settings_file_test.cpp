/*
 * Checks the reader of the program's INI-style settings file. read_settings_file parses a path
 * into settings, or into nullopt when the file is missing. settings_value looks up a "group/key"
 * name, and settings_keys lists every name. A key before any group, or under [General] in either
 * letter case tested, has no group prefix.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/configuration_folder.h"

namespace {

TEST(SettingsFile, ReadsValuesAsUsersWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::string key;
    std::optional<std::string> value;
  };
  // Group names match case-sensitively, apart from General. Only ";" starts a comment. A quoted
  // part keeps spaces and separators. Comma-separated items are rejoined as ", ". \x41 and the
  // octal \101 both give A. A backslash at line end keeps the next line's leading spaces. %XX is
  // decoded in group and key names.
  const Case cases[] = {
      {"a value", "[search]\nsite=http://a:1\n", "search/site", "http://a:1"},
      {"spaces around the key and the value", "[ search ]\n  site =  http://a  b  \n",
       "search/site", "http://a  b"},
      {"no such key", "[search]\nsite=x\n", "search/definition", std::nullopt},
      {"no such group", "[search]\nsite=x\n", "network/site", std::nullopt},
      {"a key before any group", "proxy=p:1\n[search]\n", "proxy", "p:1"},
      {"[General] stands for no group", "[general]\nproxy=p:1\n", "proxy", "p:1"},
      {"a group's name in its letter case", "[Search]\nsite=x\n", "search/site", std::nullopt},
      {"a comment line", "[search]\n;site=x\n  ; site=y\n", "search/site", std::nullopt},
      {"a comment after the value", "[search]\nsite=http://a ; the old one\n", "search/site",
       "http://a"},
      {"# is no comment", "[search]\nsite=a#b\n", "search/site", "a#b"},
      {"quotes keep spaces, commas and semicolons", "[client]\npassword=\" a;b, c \"\n",
       "client/password", " a;b, c "},
      {"quotes inside a value", "[s]\nk=x \"y\" z\n", "s/k", "x yz"},
      {"commas make a list", "[client]\nuser=a, b ,c\n", "client/user", "a, b, c"},
      {"escapes", "[s]\nk=\"q\\\"\\\\\\t\\x41\\101\"\n", "s/k", "q\"\\\tAA"},
      {"an unknown escape is dropped", "[s]\nk=a\\;b\n", "s/k", "ab"},
      {"a line that goes on in the next", "[s]\nk=a\\\n  b\nl=c\n", "s/k", "a  b"},
      {"quotes across lines", "[s]\nk=\"a\nb\"\nl=c\n", "s/k", "a\nb"},
      {"a quote never closed runs to the end", "[s]\nk=\"a\n", "s/k", "a\n"},
      {"the last of a key written twice", "[s]\nk=a\n[t]\n[s]\nk=b\n", "s/k", "b"},
      {"Windows line ends", "[s]\r\nk=a\r\nl=b\r\n", "s/k", "a"},
      {"a byte order mark", "\xEF\xBB\xBF[s]\nk=a\n", "s/k", "a"},
      {"Chinese", "[s]\nk=\"毒战 1\"\n", "s/k", "毒战 1"},
      {"%XX in names", "[s%20t]\n%6B=a\n", "s t/k", "a"},
      {"a backslash in a key stands for a slash", "[s]\nk\\l=a\n", "s/k/l", "a"},
      {"@@ stands for @", "[s]\nk=@@a\n", "s/k", "@a"},
  };
  // One folder serves every case, and each case writes fenlowe.conf again before reading it.
  ConfigurationFolder folder;
  for (const Case& one : cases) {
    const std::string path = folder.write("fenlowe.conf", one.text);
    EXPECT_EQ(settings_value(read_settings_file(path), one.key), one.value) << one.name;
  }
}

TEST(SettingsFile, ListsEveryKeyInTheOrderOfItsBytes) {
  ConfigurationFolder folder;
  const std::string path = folder.write(
      "fenlowe.conf",
      "proxy=p\n[search]\nsitee=x\nsite=y\nno equals sign\n[network]\nsite=z\n[General]\nx=1\n");
  // Names sort bytewise, so "search/site" precedes "search/sitee". A line with no equals sign adds
  // no key, and [General]'s x appears with no prefix.
  EXPECT_EQ(
      settings_keys(read_settings_file(path)),
      (std::vector<std::string>{"network/site", "proxy", "search/site", "search/sitee", "x"}));
  EXPECT_EQ(read_settings_file(folder.path() / "missing.conf"), std::nullopt);
  // settings_value accepts the nullopt of a missing file and gives nullopt back.
  EXPECT_EQ(settings_value(read_settings_file(folder.path() / "missing.conf"), "proxy"),
            std::nullopt);
}

}  // namespace
