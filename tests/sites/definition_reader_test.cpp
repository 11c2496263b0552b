/*
 * Checks how read_definition turns a site definition's TOML text into a SiteDefinition or into a
 * one-line refusal. Each test passes the text with a file name, then either inspects
 * reading.definition or compares reading.refusal, which takes the form "file:line:column: reason".
 * The shared `minimal` text is taken as it stands, and `with` derives each variant from it by one
 * textual edit, so the line and column numbers in expected refusals count within the edited text.
 */
#include "sites/definition_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/code_pages.h"

namespace {

// A small definition that is taken; each refusal below changes one thing in it.
const std::string minimal = R"toml(name = "演示站"
addresses = ["http://127.0.0.1:47321"]
[search]
page = "/s/{keyword}/{page}/"
[results]
pattern = '<a href="(?<link>[^"]*)">(?<title>.*?)</a>'
[magnet]
start = "<p>"
end = "</p>"
)toml";

// Replaces only the first occurrence of `from` in `minimal`. A `from` that is absent is reported
// as a test failure naming the searched text, so a case whose edit went nowhere shows up.
std::string with(const std::string& from, const std::string& to) {
  const std::size_t at = minimal.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  std::string changed = minimal;
  return changed.replace(at, from.size(), to);
}

// Every optional key is set to something other than its default, so each field shows it was read
// rather than defaulted.
TEST(ReadDefinition, TakesEveryKey) {
  const std::string toml = R"toml(name = "演示站（GBK）"
addresses = ["http://127.0.0.1:47321/gbk/", "https://mirror.test"]  # the first one first
encoding = "gbk"
keyword_encoding = "gb18030"
decode_percent_escapes = true

[search]
first_page = "/s/{keyword}/"
page = "/s/{keyword}/{page}/"

[results]
pattern = '<a href="(?<link>[^"]*)">(?<title>.*?)</a>.*?<td class="size">(?<size>[^<]*)</td>'
ignore_case = true
title = "text"

[magnet]
start = "BTUP在线观看</a>\r\n<a href=\""
end = "\">磁力链接</a>"
)toml";
  // The file name serves only as the prefix of any refusal; a reading that is taken carries an
  // empty refusal.
  const DefinitionReading reading = read_definition(toml, "demo.toml");
  ASSERT_TRUE(reading.definition) << reading.refusal;
  EXPECT_EQ(reading.refusal, "");
  const SiteDefinition& definition = *reading.definition;
  EXPECT_EQ(gbk_to_utf8(definition.name), "演示站（GBK）");
  // The first address loses its trailing slash; the second, which has none, stays as written.
  EXPECT_EQ(definition.addresses,
            (std::vector<Text>{"http://127.0.0.1:47321/gbk", "https://mirror.test"}));
  EXPECT_EQ(definition.encoding, Charset::gbk);
  EXPECT_EQ(definition.keyword_encoding, Charset::gb18030);
  EXPECT_TRUE(definition.decode_percent_escapes);
  EXPECT_EQ(definition.first_page_path, "/s/{keyword}/");
  EXPECT_EQ(definition.page_path, "/s/{keyword}/{page}/");
  // The stored pattern has its group names removed, leaving plain capturing groups. The names
  // survive only as numbers, counted from the left: link 1, title 2, size 3.
  EXPECT_EQ(definition.results.pattern,
            "<a href=\"([^\"]*)\">(.*?)</a>.*?<td class=\"size\">([^<]*)</td>");
  EXPECT_EQ(group_number(definition.results, "link"), 1);
  EXPECT_EQ(group_number(definition.results, "title"), 2);
  EXPECT_EQ(group_number(definition.results, "size"), 3);
  EXPECT_TRUE(definition.ignore_case);
  EXPECT_EQ(definition.title, TitleMode::text);
  // The TOML escapes in start are resolved, so the marker holds a real carriage return and line
  // feed. With markers given, no magnet pattern is set.
  ASSERT_TRUE(definition.magnet_markers);
  EXPECT_EQ(gbk_to_utf8(definition.magnet_markers->start), "BTUP在线观看</a>\r\n<a href=\"");
  EXPECT_EQ(gbk_to_utf8(definition.magnet_markers->end), "\">磁力链接</a>");
  EXPECT_FALSE(definition.magnet_pattern);
}

// Read against `minimal`, which sets no optional key: no page encoding, UTF-8 for the keyword, no
// percent decoding, no first-page template, case-sensitive matching and as_written titles.
TEST(ReadDefinition, GivesTheDefaultsOfWhatIsLeftOut) {
  const DefinitionReading reading = read_definition(minimal, "minimal.toml");
  ASSERT_TRUE(reading.definition) << reading.refusal;
  const SiteDefinition& definition = *reading.definition;
  EXPECT_EQ(definition.encoding, std::nullopt);
  EXPECT_EQ(definition.keyword_encoding, Charset::utf8);
  EXPECT_FALSE(definition.decode_percent_escapes);
  EXPECT_EQ(definition.first_page_path, std::nullopt);
  EXPECT_FALSE(definition.ignore_case);
  EXPECT_EQ(definition.title, TitleMode::as_written);
}

// The first reading swaps the markers for a pattern under [magnet]. The second drops the [magnet]
// group and adds a magnet group to the row pattern, which then holds group 3 after link and title;
// it keeps neither markers nor a magnet pattern.
TEST(ReadDefinition, TakesTheMagnetLinkFromAPatternOrFromTheRow) {
  const DefinitionReading by_pattern = read_definition(
      with("start = \"<p>\"\nend = \"</p>\"", "pattern = 'href=\"(?<magnet>magnet:\\?[^\"]+)\"'"),
      "pattern.toml");
  ASSERT_TRUE(by_pattern.definition) << by_pattern.refusal;
  ASSERT_TRUE(by_pattern.definition->magnet_pattern);
  // The magnet group's name is removed here just as in the row pattern, and as the only group it
  // is number 1.
  EXPECT_EQ(by_pattern.definition->magnet_pattern->pattern, "href=\"(magnet:\\?[^\"]+)\"");
  EXPECT_EQ(group_number(*by_pattern.definition->magnet_pattern, "magnet"), 1);
  EXPECT_FALSE(by_pattern.definition->magnet_markers);

  const DefinitionReading in_row =
      read_definition(with("(?<title>.*?)</a>'\n[magnet]\nstart = \"<p>\"\nend = \"</p>\"\n",
                           "(?<title>.*?)</a>(?<magnet>magnet:[^<]*)'\n"),
                      "row.toml");
  ASSERT_TRUE(in_row.definition) << in_row.refusal;
  EXPECT_EQ(group_number(in_row.definition->results, "magnet"), 3);
  EXPECT_FALSE(in_row.definition->magnet_markers);
  EXPECT_FALSE(in_row.definition->magnet_pattern);
}

// Characters the TOML library cannot be asked about safely (see shielded_characters.h) read as
// any other, wherever they stand.
TEST(ReadDefinition, ReadsEveryCharacterAsWritten) {
  const std::string toml =
      with("name = \"演示站\"", "name = \"Ё、。「」ﻼ\u3000\"") + "pattern_note = 1\n";
  const DefinitionReading refused = read_definition(toml, "f.toml");
  EXPECT_EQ(refused.refusal, "f.toml:10:1: unknown key \"magnet.pattern_note\"");

  // A multi-line basic string whose line-ending backslash drops the newline and the following
  // spaces, so the end marker reads "</p>。".
  const std::string continued = with("end = \"</p>\"", "end = \"\"\"</p>\\\n    。\"\"\"");
  const DefinitionReading reading = read_definition(continued, "f.toml");
  ASSERT_TRUE(reading.definition) << reading.refusal;
  EXPECT_EQ(gbk_to_utf8(reading.definition->magnet_markers->end), "</p>。");

  const DefinitionReading named =
      read_definition(toml.substr(0, toml.find("pattern_note")), "f.toml");
  ASSERT_TRUE(named.definition) << named.refusal;
  // The name comes back through GBK, and the one character that does not survive the round trip
  // reads as "?" while its neighbours stay.
  EXPECT_EQ(gbk_to_utf8(named.definition->name), "Ё、。「」?\u3000");
  // Where the library asks whether a character is a space: the first and last characters of each
  // of its troubled ranges, a Kangxi radical among them, right after a value.
  for (const char* character :
       {"\u00A1", "\u0499", "\u2C5E", "\u2F14", "\u2FFF", "\u3001", "\u3057", "\uFB26", "\uFEFE"}) {
    // `name = "x"` takes ten columns, so each character stands at column 11, and the refusal must
    // point there.
    const std::string line = std::string("name = \"x\"") + character + "\n";
    EXPECT_EQ(read_definition(line, "f.toml").refusal.substr(0, 12), "f.toml:1:11:") << line;
  }

  // The character is refused even inside a comment, and the refusal points at its own column.
  EXPECT_EQ(read_definition("a = \"x\"\n# \U000F0001\n", "f.toml").refusal,
            "f.toml:2:3: a private-use character from U+F0000 on; no definition needs one");
  // A bare key that starts with a non-ASCII character is refused at its first column.
  EXPECT_EQ(read_definition("Ѐ = 1\n", "f.toml").refusal.substr(0, 12), "f.toml:1:1: ");
}

// A definition text and the exact refusal it must produce.
struct RefusalCase {
  std::string toml;
  std::string refusal;
};

TEST(ReadDefinition, RefusesWithThePlaceAndTheReason) {
  const RefusalCase cases[] = {
      // Typos.
      {"nmae = \"x\"\n" + minimal, "f.toml:1:1: unknown key \"nmae\""},
      {with("page =", "pgae = \"/s/{keyword}/\"\npage ="),
       "f.toml:4:1: unknown key \"search.pgae\""},
      {with("[search]", "[serach]\n[search]"), "f.toml:3:2: unknown key \"serach\""},
      {with("end =", "ned = \"x\"\nend ="), "f.toml:9:1: unknown key \"magnet.ned\""},
      {with("[results]\n", "[results]\ncase = true\n"), "f.toml:6:1: unknown key \"results.case\""},
      // What is required.
      {with("name = \"演示站\"\n", ""), "f.toml:1:1: missing key \"name\""},
      {with("addresses = [\"http://127.0.0.1:47321\"]\n", ""),
       "f.toml:1:1: missing key \"addresses\""},
      {with("[search]\npage = \"/s/{keyword}/{page}/\"\n", ""),
       "f.toml:1:1: missing group [search]"},
      {with("page = \"/s/{keyword}/{page}/\"\n", ""), "f.toml:3:1: missing key \"search.page\""},
      {with("[results]\npattern = '<a href=\"(?<link>[^\"]*)\">(?<title>.*?)</a>'\n", ""),
       "f.toml:1:1: missing group [results]"},
      {with("pattern = '<a href=\"(?<link>[^\"]*)\">(?<title>.*?)</a>'\n", ""),
       "f.toml:5:1: missing key \"results.pattern\""},
      {with("[magnet]\nstart = \"<p>\"\nend = \"</p>\"\n", ""),
       "f.toml:1:1: no way to the magnet link: a [magnet] group with start and end or with a "
       "pattern, or a group named magnet in \"results.pattern\""},
      {with("end = \"</p>\"\n", ""), "f.toml:7:1: missing key \"magnet.end\""},
      // Values of the wrong kind.
      {with("name = \"演示站\"", "name = 7"), "f.toml:1:8: \"name\" must be a string"},
      {with("[\"http://127.0.0.1:47321\"]", "\"http://127.0.0.1:47321\""),
       "f.toml:2:13: \"addresses\" must be an array of strings"},
      {with("[\"http://127.0.0.1:47321\"]", "[\"http://a.test\", 1]"),
       "f.toml:2:13: \"addresses\" must be an array of strings"},
      {"decode_percent_escapes = \"no\"\n" + minimal,
       "f.toml:1:26: \"decode_percent_escapes\" must be true or false"},
      {with("[search]\npage = \"/s/{keyword}/{page}/\"\n", "search = 1\n"),
       "f.toml:3:10: \"search\" must be a group ([search])"},
      {with("[results]\n", "[results]\nignore_case = \"yes\"\n"),
       "f.toml:6:15: \"results.ignore_case\" must be true or false"},
      // Addresses.
      {with("[\"http://127.0.0.1:47321\"]", "[]"), "f.toml:2:13: \"addresses\" holds no address"},
      {with("[\"http://127.0.0.1:47321\"]", "[\"http://a.test\", \"ftp://b.test\"]"),
       "f.toml:2:31: address \"ftp://b.test\" is not an http:// or https:// address with a host"},
      {with("[\"http://127.0.0.1:47321\"]", "[\"https://\"]"),
       "f.toml:2:14: address \"https://\" is not an http:// or https:// address with a host"},
      // Templates.
      {with("\"/s/{keyword}/{page}/\"", "\"/s/{page}/\""),
       "f.toml:4:8: \"search.page\" has no {keyword}"},
      {with("page =", "first_page = \"/s/x/1/\"\npage ="),
       "f.toml:4:14: \"search.first_page\" has no {keyword}"},
      {with("\"/s/{keyword}/{page}/\"", "\"/s/{keyword}/{pgae}/\""),
       "f.toml:4:8: \"search.page\" has a brace that is not part of {keyword} or {page}"},
      {with("\"/s/{keyword}/{page}/\"", "\"s/{keyword}\""),
       "f.toml:4:8: \"search.page\" must start with \"/\" or \"?\""},
      // Encodings.
      {"encoding = \"latin1\"\n" + minimal,
       "f.toml:1:12: unknown encoding \"latin1\" for \"encoding\" (auto, utf-8, gbk, gb18030 or "
       "big5)"},
      {"keyword_encoding = \"auto\"\n" + minimal,
       "f.toml:1:20: unknown encoding \"auto\" for \"keyword_encoding\" (utf-8, gbk, gb18030 or "
       "big5)"},
      // Patterns: the engine's message and offset, and the groups.
      {with("'<a href=\"(?<link>[^\"]*)\">(?<title>.*?)</a>'", "''"),
       "f.toml:6:11: \"results.pattern\" has no group named title: (?<title>...)"},
      {with("(?<title>.*?)</a>'", "(?<title>.*?</a>'"),
       "f.toml:6:11: \"results.pattern\" does not compile at offset 41: missing closing "
       "parenthesis"},
      {with("(?<title>.*?)</a>'", "(?<title>.*?)</a>(?<=x)'"),
       "f.toml:6:11: \"results.pattern\" does not compile at offset 42: this kind of group is not "
       "supported"},
      {with("(?<title>", "(?<name>"),
       "f.toml:6:11: \"results.pattern\" has a group named \"name\"; the names are title, link, "
       "size, date, seeders, leechers, magnet"},
      {with("(?<title>", "("),
       "f.toml:6:11: \"results.pattern\" has no group named title: (?<title>...)"},
      {with("(?<link>", "("),
       "f.toml:6:11: \"results.pattern\" has no group named link: (?<link>...)"},
      {with("</a>'", "</a>한'"),
       "f.toml:6:11: \"results.pattern\" holds a character that GBK lacks"},
      {with("[results]\n", "[results]\ntitle = \"plain\"\n"),
       "f.toml:6:9: unknown title mode \"plain\" (as-written or text)"},
      // The magnet link.
      {with("end = \"</p>\"", "end = \"</p>\"\npattern = '(?<magnet>x)'"),
       "f.toml:7:1: [magnet] has both markers and a pattern; keep one"},
      {with("start = \"<p>\"\nend = \"</p>\"", "pattern = '(?<link>magnet:[^\"]*)'"),
       "f.toml:8:11: \"magnet.pattern\" has a group named \"link\"; the names are magnet"},
      {with("start = \"<p>\"\nend = \"</p>\"", "pattern = 'magnet:[^\"]*'"),
       "f.toml:8:11: \"magnet.pattern\" has no group named magnet: (?<magnet>...)"},
      {with("start = \"<p>\"", "start = \"\""), "f.toml:8:9: \"magnet.start\" is empty"},
      // A refusal stays on one line whatever the value holds.
      {with("[\"http://127.0.0.1:47321\"]", "[\"ftp://a\\nb\\u0001\"]"),
       "f.toml:2:14: address \"ftp://a\\nb?\" is not an http:// or https:// address with a host"},
      // Not TOML at all, and the first of two problems in the file's order.
      {with("name = \"演示站\"", "name = \"演示站"),
       "f.toml:1:12: Error while parsing string: unescaped control characters other than TAB "
       "(U+0009) are explicitly prohibited"},
      {"nmae = 1\n" + with("\"/s/{keyword}/{page}/\"", "\"/s/\""),
       "f.toml:1:1: unknown key \"nmae\""},
  };
  // Every case must yield no definition and exactly the expected refusal; the failing text is
  // printed beside any mismatch.
  for (const RefusalCase& c : cases) {
    const DefinitionReading reading = read_definition(c.toml, "f.toml");
    EXPECT_FALSE(reading.definition) << c.toml;
    EXPECT_EQ(reading.refusal, c.refusal) << c.toml;
  }
}

}  // namespace
