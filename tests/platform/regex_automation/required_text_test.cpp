/*
 * Checks required_text, which picks the longest plain run of code units outside groups that every
 * match must contain, or gives none. Also checks find_required_text, which finds that run in a
 * subject from a given offset. The first test pairs patterns with their run, or with the empty
 * string when there is none. The second builds a run from a plain pattern and checks the first
 * place it stands, or npos when it is absent.
 */
#include "platform/regex_automation/required_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RunCase {
  const char* what;
  std::u16string pattern;
  bool ignore_case;
  std::u16string run;  // empty: none
};

TEST(RequiredText, IsTheLongestPlainRunOutsideGroupsOfAPatternThatNeverMatchesALineFeed) {
  // With ignore_case the run is held in lower case, and k and s break a run because each has a
  // third case. A run needs at least two units, and when two runs tie the earlier one wins, as
  // "ab" over "de" in "abc?de".
  const std::vector<RunCase> cases = {
      {"the result pattern", u"<a href=\"(.*?)\">(.*?)</a></li><li>", true, u"</a></li><li>"},
      {"letters folded", u"AB.CDE", true, u"cde"},
      {"case kept", u"AB.CDE", false, u"CDE"},
      {"k and s have a third case", u"xkxyz.ks", true, u"xyz"},
      {"letters beyond ASCII have more", u"ab\u00E9cd", true, u"ab"},
      {"beyond ASCII when case counts", u"\u6BD2\u6218.a", false, u"\u6BD2\u6218"},
      {"a quantified unit leaves the run", u"abc?de", false, u"ab"},
      {"counted and lazy quantifiers", u"abc{2,}?defg", false, u"defg"},
      {"a brace that counts nothing is a unit", u"ab{x", false, u"ab{x"},
      {"escaped punctuation is a unit", u"a\\.b\\(c", false, u"a.b(c"},
      {"the class of any character", u"[a-z]+xy[^]..", false, u""},
      {"a plain class", u"[a-z\\]\\d]xy", false, u"xy"},
      {"word and digit escapes", u"\\w+\\bxy\\d", false, u"xy"},
      {"groups of every kind", u"(?:abc)(?=abcd)(?!abcde)xy", false, u"xy"},
      {"alternation in a group", u"(a|b)xy", false, u"xy"},
      {"alternation outside groups", u"(a)xy|z", false, u""},
      {"negated class", u"[^a]xy", false, u""},
      {"space escape", u"\\sxy", false, u""},
      {"escaped line feed", u"\\nxy", false, u""},
      {"line feed itself", u"\nxy", false, u""},
      {"hexadecimal escape", u"\\x41xy", false, u""},
      {"back reference", u"(a)\\1xy", false, u""},
      {"class range over the line feed", u"[\x01-z]xy", false, u""},
      {"class escape in a range", u"[\\d-z]xy", false, u""},
      {"posix class", u"[[:alpha:]]xy", false, u""},
      {"one unit is too short", u"a.b", false, u""},
  };
  for (const RunCase& test : cases) {
    const auto text = required_text(test.pattern, test.ignore_case);
    // A missing result is compared as the empty string.
    EXPECT_EQ(text ? text->units : u"", test.run) << test.what;
  }
}

struct FindCase {
  const char* what;
  std::u16string run;
  bool ignore_case;
  std::u16string subject;
  std::size_t from;
  std::size_t expected;
};

TEST(RequiredText, IsFoundWhereItFirstStandsFromTheGivenPlace) {
  constexpr std::size_t none = std::u16string_view::npos;
  // "</li>" searched from 1 in "</LI></Li>" skips the match at 0 and finds the folded one at 5.
  // "aab" in "aaaab" must be found again after a partial match and stands at 2. Searched from 10,
  // "xyz" after 30 dots stands at 30, the last place it fits.
  const std::vector<FindCase> cases = {
      {"at the start", u"xyz", false, u"xyzxyz", 0, 0},
      {"from a later place", u"xyz", false, u"xyzxyz", 1, 3},
      {"at the end", u"xyz", false, u"aaaaaxyz", 0, 5},
      {"nowhere", u"xyz", false, u"xyxzyz", 0, none},
      {"from beyond the end", u"xy", false, u"xy", 3, none},
      {"case ignored", u"</li>", true, u"</LI></Li>", 1, 5},
      {"case counted", u"</li>", false, u"</LI></li>", 0, 5},
      {"units sharing a low byte are no match", u"<a", false, u"\u013Ca\u023Ca<a", 0, 4},
      {"a unit repeated in the run", u"aab", false, u"aaaab", 0, 2},
      {"far into a long subject", u"</li>", true, std::u16string(37, u'x') + u"</LI>", 0, 37},
      {"first and last units alike in many places", u"<ab>", false,
       u"<aa><bb><ba><a>b><ab<ab>><ab>", 0, 20},
      {"upper case among the first places of a long subject", u"</li>", true,
       std::u16string(20, u'x') + u"</LI>" + std::u16string(40, u'x'), 0, 20},
      {"letters at both ends in upper case", u"abc", true,
       std::u16string(21, u'.') + u"ABC" + std::u16string(40, u'.'), 0, 21},
      {"first and last units alike in a long subject", u"<ab>", false,
       u"<aa><bb><ba><a>b><ab<ab>><ab>" + std::u16string(40, u'x'), 0, 20},
      {"the last place a run can stand", u"xyz", false, std::u16string(30, u'.') + u"xyz", 10, 30},
      {"a long subject without the run", u"xyz", false, std::u16string(50, u'x') + u"yy", 0, none},
  };
  for (const FindCase& test : cases) {
    // Each run is read back as a pattern of its own; every run here is plain, at least two units
    // long and already in lower case where case is ignored, so required_text yields it unchanged.
    const auto text = required_text(test.run, test.ignore_case);
    ASSERT_TRUE(text) << test.what;
    EXPECT_EQ(find_required_text(*text, test.subject, test.from), test.expected) << test.what;
  }
}

}  // namespace
