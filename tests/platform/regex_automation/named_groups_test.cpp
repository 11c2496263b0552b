/*
 * Checks read_named_groups, which either turns a pattern's named groups into plain ones and lists
 * each name with its group number, or returns a PatternFault with a message and a code-unit
 * offset. The first test compares the rewritten pattern and the name list, and the second compares
 * the fault's message and offset. Each result is a variant, read with get_if so that a wrong
 * alternative fails the assertion instead of throwing.
 */
#include "platform/regex_automation/named_groups.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadCase {
  std::u16string pattern;
  std::u16string engine_pattern;
  // Names in the order their groups open, each with its number as the engine counts capturing
  // groups, so non-capturing and lookahead groups take no number.
  std::vector<std::pair<std::u16string, std::size_t>> numbers;
};

TEST(ReadNamedGroups, WritesNamedGroupsAsPlainOnesAndNumbersThem) {
  const ReadCase cases[] = {
      {u"<a href=\"(?<link>[^\"]*)\">(?<title>.*?)</a>",
       u"<a href=\"([^\"]*)\">(.*?)</a>",
       {{u"link", 1}, {u"title", 2}}},
      // Plain and non-capturing groups count as the engine counts them; all three spellings.
      {u"(x)(?:y)(?'size'\\d+)(?=z)(?P<date>[^<]*)",
       u"(x)(?:y)(\\d+)(?=z)([^<]*)",
       {{u"size", 2}, {u"date", 3}}},
      // Inside a class, after an escape and in "[]" nothing opens a group.
      {u"[(?<a>]\\(?<b>[]](?<c>x)", u"[(?<a>]\\(?<b>[]](x)", {{u"c", 1}}},
      {u"a{2,3}(?<n>\\u4E2D)", u"a{2,3}(\\u4E2D)", {{u"n", 1}}},
      {u"no groups", u"no groups", {}},
  };
  for (const ReadCase& c : cases) {
    const auto read = read_named_groups(c.pattern);
    const auto* named = std::get_if<NamedGroups>(&read);
    // The streamed message is evaluated only when the assertion fails, so std::get reads the fault
    // only when the variant holds one.
    ASSERT_NE(named, nullptr) << ::testing::PrintToString(c.pattern) << ": "
                              << std::get<PatternFault>(read).message;
    EXPECT_EQ(named->engine_pattern, c.engine_pattern);
    EXPECT_EQ(named->numbers, c.numbers) << ::testing::PrintToString(c.pattern);
  }
}

struct FaultCase {
  std::u16string pattern;
  std::string message;
  std::size_t offset;
};

TEST(ReadNamedGroups, ReportsWhatIsWrongAndWhere) {
  // Offsets are in code units: in "(?<title>.*" the fault sits at 11, the pattern's length, and in
  // "a++" it sits at 2, on the second plus.
  const FaultCase cases[] = {
      // PCRE2's own messages and offsets.
      {u"(?<title>.*", "missing closing parenthesis", 11},
      {u"(?<t>a)(?<t>b)", "two named subpatterns have the same name (PCRE2_DUPNAMES not set)", 12},
      {u"a{3,1}", "numbers out of order in {} quantifier", 5},
      {u"[b-a]", "range out of order in character class", 3},
      // What PCRE2 takes and the dialect does not.
      {u"x(?<=a)(?<t>b)", "this kind of group is not supported", 1},
      {u"(?>a)", "this kind of group is not supported", 0},
      {u"(*SKIP)a", "this kind of group is not supported", 0},
      {u"(?<t>a)\\k<t>", "back references by name or by \\g are not supported", 7},
      {u"a++", "possessive quantifiers are not supported", 2},
  };
  for (const FaultCase& c : cases) {
    const auto read = read_named_groups(c.pattern);
    const auto* fault = std::get_if<PatternFault>(&read);
    ASSERT_NE(fault, nullptr) << ::testing::PrintToString(c.pattern);
    EXPECT_EQ(fault->message, c.message) << ::testing::PrintToString(c.pattern);
    EXPECT_EQ(fault->offset, c.offset) << ::testing::PrintToString(c.pattern);
  }
}

}  // namespace
