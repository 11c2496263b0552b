/*
 * Exercises RegexObject, which runs a pattern over a GBK-encoded Text and keeps the matches for
 * later reads. create compiles the pattern and collects the matches; match_count, match_text,
 * submatch_text and submatch_texts read them by numbers counted from one; and replace runs the
 * pattern over the stored subject again. Most cases use the result-list pattern over a small
 * result page. Others cover the option flags, the quote marker, byte positions in the GBK subject,
 * out-of-range numbers, invalid patterns and a hundred-megabyte subject. The last test checks that
 * each object holds one initialisation of the component library on its own thread.
 */
#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/regex_automation/component_library.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

// The one pattern the tool runs over result pages.
const Text result_item_pattern = "<a href=\"(.*?)\">(.*?)</a></li><li>";

// A result page in the site's markup: two hits, then a last item that no "<li>" follows.
const Text& result_page() {
  // Static, so the page is built once and the returned reference stays valid for every test.
  static const Text page =
      "<html><head><title>毒战 搜索结果</title></head><body>\n"
      "<ul class=\"list\"><li><a href=\"/hash/AAA.html\">毒战 BD1080P 国语中字</a></li>"
      "<li><a href=\"/hash/BBB.html\"><b>毒战</b> 高清</a></li>"
      "<li><a href=\"/hash/CCC.html\">毒战.2013</a></li></ul>\n"
      "</body></html>\n"_gbk;
  return page;
}

// The tags are upper case, and the page ends in <LI> so that both items are followed by the
// </A></LI><LI> the pattern needs, once case is ignored.
const Text& capitals_page() {
  static const Text page =
      "<UL><LI><A HREF=\"/hash/DDD.html\">毒战 TS</A></LI><LI><A HREF=\"/hash/EEE.html\">毒战 "
      "HD</A></LI><LI>\n"_gbk;
  return page;
}

TEST(RegexObject, FindsEveryHitOfAResultPageWithItsLinkAndTitle) {
  RegexObject regex;
  EXPECT_TRUE(regex.create(result_item_pattern, result_page()));
  // Only two of the three items match, because the third is followed by </ul> rather than the
  // </li><li> the pattern ends with.
  ASSERT_EQ(regex.match_count(), 2);
  EXPECT_EQ(regex.submatch_count(), 2);
  // The match number comes first and the group number second. The lazy groups stop at the first ">
  // and the first </a>, so inner tags such as <b> stay in the title.
  EXPECT_EQ(regex.submatch_text(1, 2), "毒战 BD1080P 国语中字"_gbk);
  EXPECT_EQ(regex.submatch_text(1, 1), "/hash/AAA.html");
  EXPECT_EQ(regex.submatch_text(2, 2), "<b>毒战</b> 高清"_gbk);
  EXPECT_EQ(regex.submatch_text(2, 1), "/hash/BBB.html");
  EXPECT_EQ(regex.match_text(2), "<a href=\"/hash/BBB.html\"><b>毒战</b> 高清</a></li><li>"_gbk);
}

TEST(RegexObject, IgnoresTheCaseOfLettersByDefault) {
  RegexObject regex;
  EXPECT_TRUE(regex.create(result_item_pattern, capitals_page()));
  ASSERT_EQ(regex.match_count(), 2);
  EXPECT_EQ(regex.submatch_text(2, 2), "毒战 HD"_gbk);
  // The third argument asks for case-sensitive matching, so the lower-case pattern finds none of
  // the upper-case tags.
  EXPECT_TRUE(regex.create(result_item_pattern, capitals_page(), true));
  EXPECT_EQ(regex.match_count(), 0);
}

TEST(RegexObject, ASubjectWithoutMatchesStillCounts) {
  RegexObject regex;
  EXPECT_TRUE(regex.create(result_item_pattern, "<html><body>没有结果</body></html>"_gbk));
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.submatch_count(), 0);
  EXPECT_EQ(regex.submatch_text(1, 1), "");
}

TEST(RegexObject, AnInvalidPatternLeavesNoMatchesBehind) {
  RegexObject regex;
  ASSERT_TRUE(regex.create(result_item_pattern, result_page()));
  ASSERT_EQ(regex.match_count(), 2);
  // Each pattern is invalid in a different way: an unclosed group, an unclosed class, a reversed
  // repeat bound and a repeat with nothing before it.
  for (const Text pattern : {"<a href=\"(.*?\">", "[a", "a{2,1}", "*a"}) {
    EXPECT_FALSE(regex.create(pattern, result_page())) << pattern;
    // The two matches from the valid create just before must be gone, not carried over.
    EXPECT_EQ(regex.match_count(), 0);
    EXPECT_EQ(regex.submatch_count(), 0);
    EXPECT_EQ(regex.match_text(1), "");
    EXPECT_EQ(regex.submatch_text(1, 1), "");
    EXPECT_EQ(regex.replace("x"), "");
    EXPECT_EQ(regex.pattern_text(), pattern) << "the engine keeps the pattern it was given";
  }
}

TEST(RegexObject, BeforeTheFirstCreateEveryReadIsEmpty) {
  RegexObject regex;
  int position = 99;
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.submatch_count(), 0);
  EXPECT_EQ(regex.match_text(1, &position), "");
  // The caller's 99 is overwritten with -2, the value used when there is no place in the GBK
  // subject to report.
  EXPECT_EQ(position, -2);
  EXPECT_EQ(regex.submatch_text(1, 1), "");
  EXPECT_EQ(regex.pattern_text(), "");
  EXPECT_EQ(regex.replace("x"), "");
}

TEST(RegexObject, OptionsChangeWhatMatches) {
  struct OptionCase {
    const char* what;
    Text pattern;
    Text subject;
    bool case_sensitive, multiline, global;
    int expected_count;
  };
  // The flags after the subject are, in order, case_sensitive, multiline and global. The defaults
  // seen in the other tests are false, true, true. For example, "<li>" occurs three times in the
  // result page but is counted once without global.
  const std::vector<OptionCase> cases = {
      {"all matches by default", "<li>", result_page(), false, true, true, 3},
      {"only the first without global", "<li>", result_page(), false, true, false, 1},
      {"dot stops at a line feed", "a(.*?)b", "a\nb", false, true, true, 0},
      {"dot takes anything else", "a(.*?)b", "a\t中\rb"_gbk, false, true, true, 1},
      {"anchors at line feeds by default", "^b$", "a\nb\nc", false, true, true, 1},
      {"anchors at the ends without multiline", "^b", "a\nb", false, false, true, 0},
      {"case kept on request", "<A HREF", "<a href", true, true, true, 0},
  };
  for (const OptionCase& test : cases) {
    RegexObject regex;
    EXPECT_TRUE(
        regex.create(test.pattern, test.subject, test.case_sensitive, test.multiline, test.global))
        << test.what;
    EXPECT_EQ(regex.match_count(), test.expected_count) << test.what;
  }
}

TEST(RegexObject, TheQuoteMarkerStandsForADoubleQuoteOnlyOnRequest) {
  const Text marked_pattern = "<a href=#引号(.*?)#引号>"_gbk;
  const Text quoted = "<a href=\"/x.html\">";
  const Text marked = "<a href=#引号/y.html#引号>"_gbk;
  RegexObject regex;

  // The sixth argument turns each marker into a double quote, so only the quoted anchor matches,
  // and pattern_text reports the converted pattern. Without that argument, the marker stays
  // literal and only the marked anchor matches.
  EXPECT_TRUE(regex.create(marked_pattern, quoted + marked, false, true, true, true));
  ASSERT_EQ(regex.match_count(), 1);
  EXPECT_EQ(regex.submatch_text(1, 1), "/x.html");
  EXPECT_EQ(regex.pattern_text(), "<a href=\"(.*?)\">");

  EXPECT_TRUE(regex.create(marked_pattern, quoted + marked));
  ASSERT_EQ(regex.match_count(), 1);
  EXPECT_EQ(regex.submatch_text(1, 1), "/y.html");
  EXPECT_EQ(regex.pattern_text(), marked_pattern);
}

TEST(RegexObject, NumbersOutsideTheMatchesAndGroupsAnswerEmptyText) {
  RegexObject regex;
  ASSERT_TRUE(regex.create(result_item_pattern, result_page()));
  // Match numbers run from 1 to match_count, which is 2 here, so 0, negatives, 3 and beyond all
  // read as empty, the most negative int included.
  for (const int match : {0, -1, 3, 1000, std::numeric_limits<int>::min()}) {
    EXPECT_EQ(regex.match_text(match), "") << match;
    EXPECT_EQ(regex.submatch_text(match, 1), "") << match;
  }
  for (const int group : {0, -1, 3, std::numeric_limits<int>::min()})
    EXPECT_EQ(regex.submatch_text(1, group), "") << group;
}

// A listing reads every match's groups in one call: what it gets must be what submatch_text gives
// for each, whether the texts are the page's own bytes or converted units, out-of-range numbers,
// groups that take no part and a group running into the subject's end included.
TEST(RegexObject, SubmatchTextsGiveWhatSubmatchTextGivesForEachGroup) {
  // Group 3 is optional and takes no part in the second line. [^]*? also crosses line feeds. The
  // third line has no trailing line feed, so group 4 there runs into the subject's end. Groups 0,
  // 5 and the negatives are out of range.
  const Text pattern = "<a href=\"([^\"]*)\">(.*?)</a>(?:<i>([^<]*)</i>)?([^]*?)(?:\n|$)";
  const Text subject =
      "<a href=\"/d/1\">毒战 <b>BD</b></a><i>2.83 GB</i>甲\n"
      "<a href=\"\"></a>\n"
      "<a href=\"/d/3\">三</a><i></i>尾"_gbk;
  const std::shared_ptr<const std::u16string> units = gbk_to_shared_utf16(subject);
  // The three pages differ only in which units object they carry and in their flag, and every one
  // must give the same texts as submatch_text.
  const DecodedPage pages[] = {
      // Its bytes follow its units: ASCII and pairs that convert back.
      {subject, units, true},
      // Another copy of the units: not those matched, so they are converted.
      {subject, std::make_shared<const std::u16string>(*units), true},
      {subject, units, false},
  };
  const std::vector<int> groups = {2, 1, 0, 3, 4, 5, -1, std::numeric_limits<int>::min()};
  for (std::size_t p = 0; p < std::size(pages); ++p) {
    RegexObject regex;
    ASSERT_TRUE(regex.create(pattern, pages[p]));
    ASSERT_EQ(regex.match_count(), 3) << p;
    // Prefilled with "left over", so an entry that submatch_texts leaves unwritten shows up as a
    // mismatch.
    std::vector<Text> texts(groups.size(), "left over");
    // The out-of-range matches 0, 4 and the most negative int must empty every entry.
    for (const int match : {1, 2, 3, 0, 4, std::numeric_limits<int>::min()}) {
      regex.submatch_texts(match, groups, texts, pages[p]);
      for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(texts[g], regex.submatch_text(match, groups[g]))
            << "page " << p << " match " << match << " group " << groups[g];
      }
    }
    // Read again in another order, as a caller may: the same texts.
    regex.submatch_texts(3, groups, texts, pages[p]);
    // Entries follow the order of groups, so texts[0] is group 2, texts[3] is group 3 and texts[4]
    // is group 4.
    EXPECT_EQ(texts[0], "三"_gbk);
    EXPECT_EQ(texts[4], "尾"_gbk);
    regex.submatch_texts(1, groups, texts, pages[p]);
    EXPECT_EQ(texts[0], "毒战 <b>BD</b>"_gbk);
    EXPECT_EQ(texts[3], "2.83 GB");
  }
}

struct PositionCase {
  const char* what;
  Text pattern;
  Text subject;
  std::vector<Text> texts;
  std::vector<int> positions;
};

TEST(RegexObject, PositionsAreByteOffsetsInTheGbkSubject) {
  // Positions count GBK bytes. In the first case each Chinese character takes two bytes, so abc
  // starts at 2*2 + 2 = 6. In the fourth case the first x follows two characters (offset 4), and
  // the second x follows one more (4 + 1 + 2 = 7).
  const std::vector<PositionCase> cases = {
      {"after two Chinese characters", "abc", "中文: abc"_gbk, {"abc"}, {6}},
      {"a text repeated at once", "a", "aaa", {"a", "a", "a"}, {0, 1, 2}},
      {"a repeat after double-byte characters", "abc", "abc中文abc"_gbk, {"abc", "abc"}, {0, 7}},
      {"inside runs of double-byte characters", "x", "中中x中x"_gbk, {"x", "x"}, {4, 7}},
      {"empty matches: at once, and at the end", "b*", "ab", {"", "b", "", ""}, {0, 1, -2, -2}},
  };
  for (const PositionCase& test : cases) {
    RegexObject regex;
    ASSERT_TRUE(regex.create(test.pattern, test.subject)) << test.what;
    ASSERT_EQ(regex.match_count(), static_cast<int>(test.texts.size())) << test.what;
    for (int i = 1; i <= regex.match_count(); ++i) {
      int position = 99;
      EXPECT_EQ(regex.match_text(i, &position), test.texts[i - 1]) << test.what;
      EXPECT_EQ(position, test.positions[i - 1]) << test.what << ", match " << i;
    }
  }
}

TEST(RegexObject, AGroupsPositionIsItsFirstOccurrenceFromTheStartOfItsMatch) {
  RegexObject regex;
  // In the GBK subject the leading character takes bytes 0–1, z is at 2, and the match "aba"
  // starts at 3. The group's a is searched for from the match's start, so it is reported at 3, not
  // at 5 where the group actually matched.
  ASSERT_TRUE(regex.create("a.(a)", "中zaba"_gbk));
  int position = 99;
  EXPECT_EQ(regex.submatch_text(1, 1, &position), "a");
  EXPECT_EQ(position, 3) << "the match's own first letter, not the group's later one";

  ASSERT_TRUE(regex.create(result_item_pattern, result_page()));
  const Text& page = result_page();
  EXPECT_EQ(regex.submatch_text(2, 1, &position), "/hash/BBB.html");
  EXPECT_EQ(position, static_cast<int>(page.find("/hash/BBB.html")));
  EXPECT_EQ(regex.submatch_text(2, 2, &position), "<b>毒战</b> 高清"_gbk);
  EXPECT_EQ(position, static_cast<int>(page.find("<b>")));
  EXPECT_EQ(regex.match_text(2, &position),
            "<a href=\"/hash/BBB.html\"><b>毒战</b> 高清</a></li><li>"_gbk);
  EXPECT_EQ(position, static_cast<int>(page.find("<a href=\"/hash/BBB")));
}

TEST(RegexObject, EachCreateStartsAfresh) {
  RegexObject regex;
  int position = 99;
  ASSERT_TRUE(regex.create("b", "中文b"_gbk));
  EXPECT_EQ(regex.match_text(1, &position), "b");
  // The two leading characters take four bytes, so b is at 4. The next create must report
  // positions in its own subject.
  EXPECT_EQ(position, 4);
  ASSERT_TRUE(regex.create("b", "xb"));
  EXPECT_EQ(regex.match_text(1, &position), "b");
  EXPECT_EQ(position, 1) << "positions in the new subject";
  // replace works on the subject of the latest create, and $& stands for the whole match.
  EXPECT_EQ(regex.replace("<$&>"), "x<b>");
}

TEST(RegexObject, ReplaceMatchesTheStoredSubjectAfresh) {
  RegexObject regex;
  const Text subject = "甲@乙, 丙@丁。"_gbk;
  const Text pattern = "([^ ,。]+)@([^ ,。]+)"_gbk;
  ASSERT_TRUE(regex.create(pattern, subject));
  // Global is on, so every match has its two groups swapped, and $$ gives a literal dollar sign.
  EXPECT_EQ(regex.replace("$2 在 $1"_gbk), "乙 在 甲, 丁 在 丙。"_gbk);
  EXPECT_EQ(regex.replace("[$$]"), "[$], [$]。"_gbk);
  ASSERT_TRUE(regex.create(pattern, subject, false, true, false));
  // With global off, only the first match is replaced. $` stands for the text before that match,
  // which is empty because the match starts at offset 0.
  EXPECT_EQ(regex.replace("$`|"), "|, 丙@丁。"_gbk);
}

TEST(RegexObject, OddSubjectsGiveTheirDefinedResults) {
  RegexObject regex;
  EXPECT_TRUE(regex.create("a", ""));
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.replace("b"), "");

  const Text with_nul("ab\0cb", 5);
  EXPECT_TRUE(regex.create("b", with_nul));
  // The NUL at index 2 cuts the Text to "ab", so only one b is seen.
  EXPECT_EQ(regex.match_count(), 1) << "a Text ends at its first NUL";

  EXPECT_TRUE(regex.create("\\x00", "ab"));
  // The pattern matches the zero unit that ends the converted subject, and that unit has no byte
  // in the GBK text to place it at.
  ASSERT_EQ(regex.match_count(), 1) << "the engine sees the terminating zero unit";
  int position = 99;
  EXPECT_EQ(regex.match_text(1, &position), "");
  EXPECT_EQ(position, -2) << "the zero unit lies beyond the GBK subject";
}

TEST(RegexObject, AHundredMegabyteSubjectIsMatchedWhole) {
  const Text line = "<li><a href=\"/hash/X.html\">毒战 第一部</a></li><li>\n"_gbk;
  Text subject;
  // The line count is 100 MiB divided by the line's byte size. The reserve adds 64 bytes for the
  // final item, so appending never reallocates.
  const std::size_t lines = 100 * 1024 * 1024 / line.size();
  subject.reserve(lines * line.size() + 64);
  for (std::size_t i = 0; i < lines; ++i) subject += line;
  subject += "<li><a href=\"/hash/last.html\">最后</a></li><li>"_gbk;

  RegexObject regex;
  ASSERT_TRUE(regex.create(result_item_pattern, subject));
  // The extra match is the final item appended after the loop, and its groups are read by the last
  // match number.
  ASSERT_EQ(regex.match_count(), static_cast<int>(lines + 1));
  EXPECT_EQ(regex.submatch_text(regex.match_count(), 1), "/hash/last.html");
  EXPECT_EQ(regex.submatch_text(regex.match_count(), 2), "最后"_gbk);
}

// The component library is initialised per thread; each object pairs one initialisation with one
// uninitialisation, so the thread holds it exactly while some object lives there.
TEST(RegexObject, EachObjectHoldsAnInitialisationOfItsThread) {
  std::thread thread([] {
    // No object lives on this new thread yet, so creating the component fails, which shows the
    // thread starts uninitialised.
    EXPECT_EQ(create_object(u"VBScript.RegExp"), nullptr);
    {
      RegexObject outer;
      {
        RegexObject inner;
        EXPECT_TRUE(inner.create("a", "a"));
      }
      // inner has been destroyed, yet outer still holds its own initialisation, so creation
      // succeeds.
      EXPECT_NE(create_object(u"VBScript.RegExp"), nullptr);
      EXPECT_TRUE(outer.create("a", "a"));
    }
    EXPECT_EQ(create_object(u"VBScript.RegExp"), nullptr);
    RegexObject uninitialised_by_hand;
    // Undoing this object's initialisation by hand leaves create with no engine, so it fails.
    // Calling CoInitialize afterwards restores the pairing that the object's destructor undoes.
    CoUninitialize();
    EXPECT_FALSE(uninitialised_by_hand.create("a", "a")) << "no engine, so no collection";
    EXPECT_EQ(uninitialised_by_hand.pattern_text(), "");
    CoInitialize(nullptr);
  });
  thread.join();
}

}  // namespace
