/*
 * Runs regexp_execute and regexp_replace over the platform's pattern dialect under four
 * combinations: JIT or interpreter, each with and without skipping lines by required text. All
 * four must give the same matches. The Engine fixture builds RegexpOptions from the test parameter
 * and turns RegexpMatches into Found pairs of text and start. The later tests build large pages to
 * show three things: that match_limit bounds a single attempt, that a spent budget makes the
 * engine give up a line and clear complete, and that the search still goes on past that line.
 */
#include "platform/regex_automation/regexp_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_literals;

// One match, given as its text and its start offset in code units; a start of -1 marks the entry
// that stands for a pattern that did not compile.
struct Found {
  std::u16string text;
  std::int32_t first_index;
  friend bool operator==(const Found&, const Found&) = default;
  friend void PrintTo(const Found& found, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(found.text) << " at " << found.first_index << "}";
  }
};

// Every engine test runs with the JIT and with the interpreter, each with and without skipping
// the lines that lack the pattern's required text: all four must agree.
class Engine : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  // The defaults are a global search with case and multiline off; use_jit and
  // skip_by_required_text come from the parameter tuple, in that order.
  RegexpOptions options(bool global = true, bool ignore_case = false, bool multiline = false) {
    RegexpOptions chosen;
    chosen.global = global;
    chosen.ignore_case = ignore_case;
    chosen.multiline = multiline;
    chosen.use_jit = std::get<0>(GetParam());
    chosen.skip_by_required_text = std::get<1>(GetParam());
    return chosen;
  }

  std::optional<RegexpMatches> execute(std::u16string_view pattern, std::u16string subject,
                                       const RegexpOptions& chosen) {
    // The subject is handed over as a shared pointer to a const string.
    return regexp_execute(pattern, chosen, std::make_shared<const std::u16string>(subject));
  }

  std::vector<Found> found(std::u16string_view pattern, std::u16string subject,
                           const RegexpOptions& chosen) {
    std::vector<Found> all;
    const auto matches = execute(pattern, std::move(subject), chosen);
    // A compile failure becomes a single sentinel entry, so a case that expects matches fails with
    // a readable difference instead of a crash.
    if (!matches) return {{u"<does not compile>", -1}};
    for (std::size_t i = 0; i < matches->count(); ++i) {
      all.push_back({std::u16string(matches->text(i)), matches->start(i)});
    }
    return all;
  }
};

// The test names read, for example, jit_skipping or interpreter_every_line.
INSTANTIATE_TEST_SUITE_P(JitAndInterpreter, Engine,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "jit" : "interpreter") +
                                  (std::get<1>(info.param) ? "_skipping" : "_every_line");
                         });

struct DialectCase {
  const char* what;
  std::u16string pattern;
  std::u16string subject;
  bool ignore_case;
  bool multiline;
  std::vector<Found> expected;
};

TEST_P(Engine, FollowsThePlatformDialect) {
  // The s suffix keeps the embedded null, so the first subject is 11 units long and a.c matches at
  // 4 and 8 but not across the line feed at 0. For x* on "axxb", an empty match at 3, right after
  // "xx", is allowed. For (?=b)|b, the empty match at 0 moves the search on to 1, so b itself is
  // never found.
  const std::vector<DialectCase> cases = {
      {"dot stops at a line feed",
       u"a.c",
       u"a\nc a\rc a\0c"s,
       false,
       false,
       {{u"a\rc", 4}, {std::u16string(u"a\0c", 3), 8}}},
      {"caret and dollar at line feeds with multiline",
       u"^b$",
       u"a\nb\nc",
       false,
       true,
       {{u"b", 2}}},
      {"caret and dollar only at the ends without", u"^b$", u"a\nb\nc", false, false, {}},
      {"dollar without multiline ignores a final line feed", u"b$", u"b\n", false, false, {}},
      {"caret with multiline after a final line feed",
       u"^",
       u"a\n",
       false,
       true,
       {{u"", 0}, {u"", 2}}},
      {"case ignored",
       u"<A HREF",
       u"<a href <A HREF",
       true,
       false,
       {{u"<a href", 0}, {u"<A HREF", 8}}},
      {"case kept", u"<A HREF", u"<a href <A HREF", false, false, {{u"<A HREF", 8}}},
      {"letters beyond ASCII fold",
       u"é[ａ-ｃ]σ",
       u"ÉＢΣ éｂς",
       true,
       false,
       {{u"ÉＢΣ", 0}, {u"éｂς", 4}}},
      {"classes stay ASCII", u"\\w\\d\\s", u"é١\u3000 a1 ", true, false, {{u"a1 ", 4}}},
      {"an escaped backslash before a class letter makes no class",
       u"\\\\wé|[\\\\d]é",
       u"\\wÉ dÉ",
       true,
       false,
       {{u"\\wÉ", 0}, {u"dÉ", 4}}},
      {"an empty match moves on by one unit",
       u"x*",
       u"axxb",
       false,
       false,
       {{u"", 0}, {u"xx", 1}, {u"", 3}, {u"", 4}}},
      {"no second try at the place of an empty match", u"(?=b)|b", u"b", false, false, {{u"", 0}}},
      {"unicode and hex escapes", u"\\u4E2D\\x41", u"中A", false, false, {{u"中A", 0}}},
      {"any character class", u"a[^]b", u"a\nb", false, false, {{u"a\nb", 0}}},
      {"backslash K is the letter K", u"(a)\\Kb", u"ab aKb", false, false, {{u"aKb", 3}}},
      {"quantifiers that are no possessive ones",
       u"a+?b|\\*+|x{2}?|y{,2}+|(?:z)+",
       u"aab ** xx y{,2}} zz",
       false,
       false,
       {{u"aab", 0}, {u"**", 4}, {u"xx", 7}, {u"y{,2}}", 10}, {u"zz", 17}}},
      {"backslash K is the letter K, an escaped backslash before K stays one",
       u"(a)\\K\\\\K|[\\K]b",
       u"ab aK\\K Kb",
       false,
       false,
       {{u"aK\\K", 3}, {u"Kb", 8}}},
      {"a lone surrogate is one unit",
       u"\\uD800.",
       u"x\xD800y\xDC00",
       false,
       false,
       {{u"\xD800y", 1}}},
      {"nothing matches in an empty subject", u"a", u"", false, false, {}},
      {"an empty pattern matches once in an empty subject", u"", u"", false, false, {{u"", 0}}},
      {"the lazy anchor pattern",
       u"<a href=\"(.*?)\">(.*?)</a></li><li>",
       u"<li><a href=\"1\">一</a></li><li><a href=\"2\">二</a></li></ul>\n<li><A "
       u"HREF=\"3\">三</A></LI><LI>",
       true,
       true,
       {{u"<a href=\"1\">一</a></li><li>", 4}, {u"<A HREF=\"3\">三</A></LI><LI>", 62}}},
  };
  for (const DialectCase& test : cases) {
    // Every case runs with global on, so all matches are listed.
    EXPECT_EQ(found(test.pattern, test.subject, options(true, test.ignore_case, test.multiline)),
              test.expected)
        << test.what;
  }
}

// Patterns whose matches may run over a line feed, or that hold no text every match holds, next
// to patterns whose required text lies beyond lines that hold no match.
TEST_P(Engine, FindsEveryMatchWhateverLinesItSkips) {
  const std::vector<DialectCase> cases = {
      {"alternation outside groups",
       u"ab|cd",
       u"x\ncd\nab",
       false,
       false,
       {{u"cd", 2}, {u"ab", 5}}},
      {"negated class over a line feed", u"a[^x]*bc", u"a\nbc", false, false, {{u"a\nbc", 0}}},
      {"space class over a line feed", u"a\\sbc", u"a\nbc", false, false, {{u"a\nbc", 0}}},
      {"class range over a line feed", u"a[\x01-\x7f]bc", u"a\nbc", false, false, {{u"a\nbc", 0}}},
      {"escaped line feed", u"a\\nbc", u"a\nbc", false, false, {{u"a\nbc", 0}}},
      {"back reference to a line feed", u"(\\s)\\1bc", u"\n\nbc", false, false, {{u"\n\nbc", 0}}},
      {"optional text", u"x?bc", u"bc\nxbc", false, false, {{u"bc", 0}, {u"xbc", 3}}},
      {"text in a group", u"(ab)+cd", u"ababcd\ncd", false, false, {{u"ababcd", 0}}},
      {"kelvin sign for k", u"kab", u"\u212Aab\nKAB", true, false, {{u"\u212Aab", 0}, {u"KAB", 4}}},
      {"long s for s", u"sab", u"\u017Fab", true, false, {{u"\u017Fab", 0}}},
      {"letters beyond ASCII fold", u"\u00E9ab", u"\u00C9ab", true, false, {{u"\u00C9ab", 0}}},
      {"upper case in the subject",
       u"<a>x</A>",
       u"<A>x</a>\n<a>x</a>",
       true,
       true,
       {{u"<A>x</a>", 0}, {u"<a>x</a>", 9}}},
      {"match starts lines before the text's line",
       u"a.*bc",
       u"a\nabc",
       false,
       false,
       {{u"abc", 2}}},
      {"text at the very end", u"q+xyz", u"....\nqqxyz", false, false, {{u"qqxyz", 5}}},
      {"units sharing the text's low byte",
       u"<ab",
       u"\u013Cab<ab\u023Cab",
       false,
       false,
       {{u"<ab", 3}}},
      {"text standing thrice on a line",
       u"\\d(x)ab",
       u"x ab 1xab ab 2xab",
       false,
       false,
       {{u"1xab", 5}, {u"2xab", 13}}},
  };
  for (const DialectCase& test : cases) {
    EXPECT_EQ(found(test.pattern, test.subject, options(true, test.ignore_case, test.multiline)),
              test.expected)
        << test.what;
  }
}

TEST_P(Engine, WithoutGlobalOnlyTheFirstMatchIsTaken) {
  // Only the first match, "1" at 1, is listed, although "2" at 3 also fits.
  EXPECT_EQ(found(u"\\d", u"a1b2", options(false)), (std::vector<Found>{{u"1", 1}}));
}

TEST_P(Engine, GroupsAreNumberedByTheirOpeningParenthesesAndMayBeUnset) {
  // On "b" the first alternative fails, so group 2 is unset and reports start -1 with empty text,
  // group 3 holds "b", and the optional group 4 stays unset; group_count counts groups 1 to 4.
  const auto matches = execute(u"((a)|(b))(c)?", u"b", options());
  ASSERT_TRUE(matches);
  ASSERT_EQ(matches->count(), 1u);
  EXPECT_EQ(matches->group_count, 4u);
  EXPECT_EQ(matches->text(0, 1), u"b");
  EXPECT_EQ(matches->start(0, 2), -1);
  EXPECT_EQ(matches->text(0, 2), u"");
  EXPECT_EQ(matches->text(0, 3), u"b");
  EXPECT_EQ(matches->start(0, 4), -1);
}

TEST_P(Engine, InvalidPatternsFail) {
  // The last ones are PCRE2's own syntax, which the platform engine does not know.
  for (const std::u16string pattern :
       {u"(", u"a)", u"[a", u"a{2,1}", u"\\", u"*a", u"(?<=a+)b", u"(?<=a)b", u"(?>a)", u"(?i)a",
        u"(?|(a)|(b))", u"(?<n>a)", u"(*ACCEPT)a", u"a(?1)", u"a*+", u"(a)++", u"a?+", u"a{2}+",
        u"[x](?#c)"}) {
    // Execution and replacement both refuse every pattern here; even a fixed-length lookbehind
    // such as (?<=a)b and a comment group are rejected.
    EXPECT_FALSE(execute(pattern, u"aaa", options())) << ::testing::PrintToString(pattern);
    EXPECT_FALSE(regexp_replace(pattern, options(), u"aaa", u"x"));
  }
}

TEST_P(Engine, ReplaceUnderstandsTheReplacementSyntax) {
  struct ReplaceCase {
    std::u16string pattern;
    std::u16string replacement;
    std::u16string expected;
  };
  // Subject "ab-cd-": two matches of "(\w)(\w)-".
  const std::vector<ReplaceCase> cases = {
      {u"(\\w)(\\w)-", u"$2$1+", u"ba+dc+"},
      {u"(\\w)(\\w)-", u"[$&]", u"[ab-][cd-]"},
      {u"(\\w)(\\w)-", u"<$`>", u"<><ab->"},
      {u"(\\w)(\\w)-", u"<$'>", u"<cd-><>"},
      {u"(\\w)(\\w)-", u"$$1", u"$1$1"},
      {u"(\\w)(\\w)-", u"$0$3$", u"$0$3$$0$3$"},
      {u"(\\w)(\\w)-", u"$10", u"a0c0"},
      {u"(\\w)(\\w)(x)?-", u"[$3]", u"[][]"},
      {u"(a)(b)(-)(c)(d)(-)(7)?(8)?(9)?(10)?(11)?(12)?", u"$12|$06", u"|-"},
      {u"(((((((((((b)))))))))))", u"$11$111", u"abb1-cd-"},
      {u"z", u"$1", u"ab-cd-"},
  };
  for (const ReplaceCase& test : cases) {
    // With two groups, $10 reads as $1 followed by 0, giving a0c0, and $0 and $3 stay literal
    // text. With twelve groups, $12 is one two-digit reference to an unset group, and $06 is group
    // 6. With eleven groups, $111 is $11 followed by 1, so b becomes bb1.
    EXPECT_EQ(regexp_replace(test.pattern, options(), u"ab-cd-", test.replacement), test.expected)
        << ::testing::PrintToString(test.pattern) << " "
        << ::testing::PrintToString(test.replacement);
  }
  EXPECT_EQ(regexp_replace(u"\\w", options(false), u"ab", u"x"), u"xb") << "only the first";
  // An empty pattern matches before each unit and at the end, so "ab" gets three dashes.
  EXPECT_EQ(regexp_replace(u"", options(), u"ab", u"-"), u"-a-b-");
}

// Lazy link and title groups, ended by the closing text of one list item followed by the opening
// of the next.
const std::u16string result_item_pattern = u"<a href=\"(.*?)\">(.*?)</a></li><li>";

// One line that holds a complete hit whose link is the given unit, ending in a line feed.
std::u16string hit(char16_t number) {
  return u"<li><a href=\"" + std::u16string(1, number) + u"\">t</a></li><li>\n";
}

// A menu of links as a page opens with it, at least `units` code units long; none of its anchors
// is followed by a list item.
std::u16string link_menu(std::size_t units) {
  std::u16string menu = u"<html><body><div class=\"menu\">";
  // Anchors are appended until the menu reaches at least units code units, so it may overshoot by
  // up to one anchor; the links cycle through the digits 0 to 9.
  for (int link = 0; menu.size() < units; ++link) {
    menu += u"<a href=\"/t/" + std::u16string(1, static_cast<char16_t>(u'0' + link % 10)) +
            u"/\">分类</a> | ";
  }
  return menu + u"</div>";
}

std::u16string hit_list(int hits) {
  // Each hit is followed by a size item, so a match of a hit ends just before "1.5 GB"; link and
  // title letters cycle through 26 values.
  std::u16string list = u"<ul>";
  for (int hit = 0; hit < hits; ++hit) {
    list += u"<li><a href=\"/d/" + std::u16string(1, static_cast<char16_t>(u'A' + hit % 26)) +
            u"/\">毒战 " + std::u16string(1, static_cast<char16_t>(u'a' + hit % 26)) +
            u"</a></li><li>1.5 GB</li>";
  }
  return list + u"</ul></body></html>";
}

struct Listed {
  std::u16string link, title;
  friend bool operator==(const Listed&, const Listed&) = default;
  friend void PrintTo(const Listed& listed, std::ostream* out) {
    *out << ::testing::PrintToString(listed.link) << " "
         << ::testing::PrintToString(listed.title.substr(0, 40));
  }
};

// Group 1 is the link and group 2 the title of each match.
std::vector<Listed> listed(const RegexpMatches& matches) {
  std::vector<Listed> all;
  for (std::size_t i = 0; i < matches.count(); ++i) {
    all.push_back({std::u16string(matches.text(i, 1)), std::u16string(matches.text(i, 2))});
  }
  return all;
}

// Many sites send their result page minified, on one line with a menu of links before the hits.
// The platform engine lists every hit of it but the first: the first match runs from the menu's
// first anchor to the end of the first hit.
TEST_P(Engine, APageOnOneLineWithALongMenuIsListedAsWithoutAnyBound) {
  const std::u16string hits = hit_list(50);
  for (const std::size_t menu_units : {10 * 1024, 100 * 1024, 1024 * 1024}) {
    const std::u16string menu = link_menu(menu_units);
    // Case is ignored and multiline is off. In menu_apart the dot cannot cross the line feed, so
    // the menu's anchors cannot reach the first hit's closing text.
    const auto one_line = execute(result_item_pattern, menu + hits, options(true, true));
    const auto menu_apart = execute(result_item_pattern, menu + u"\n" + hits, options(true, true));
    ASSERT_TRUE(one_line && menu_apart);
    const std::vector<Listed> found = listed(*one_line);
    const std::vector<Listed> hits_alone = listed(*menu_apart);
    ASSERT_EQ(found.size(), 50u) << menu_units;
    ASSERT_EQ(hits_alone.size(), 50u) << menu_units;

    const std::size_t first_anchor = menu.find(u"<a href=");
    // The first match's link stops at "/t/0/", and its lazy title runs across the whole menu to
    // the first hit's closing text, so the match ends where the size item begins.
    EXPECT_EQ(one_line->start(0), static_cast<std::int32_t>(first_anchor)) << menu_units;
    EXPECT_EQ(one_line->end(0), static_cast<std::int32_t>(menu.size() + hits.find(u"1.5 GB")))
        << menu_units;
    EXPECT_EQ(found[0].link, u"/t/0/") << menu_units;
    // Every match after the first is the same whether or not the menu sits on its own line.
    EXPECT_EQ(std::vector(found.begin() + 1, found.end()),
              std::vector(hits_alone.begin() + 1, hits_alone.end()))
        << menu_units;

    // Raising match_limit to the largest value must not change a single offset, so the default
    // bound does not cut the long first attempt for any of these menus.
    RegexpOptions unbounded = options(true, true);
    unbounded.match_limit = UINT32_MAX;
    const auto without_bound = execute(result_item_pattern, menu + hits, unbounded);
    ASSERT_TRUE(without_bound);
    EXPECT_EQ(one_line->offsets, without_bound->offsets) << menu_units;
  }
}

// A line with an anchor whose link is never closed, before the text that ends a hit: the
// attempt at it fails after about as many steps as the line has code units.
std::u16string unclosed_anchor_line(std::size_t units) {
  return u"<a href=\"" + std::u16string(units, u'y') + u"</a></li><li>\n";
}

// A hit whose attempt takes more than a thousand steps.
std::u16string long_hit(char16_t number) {
  return u"<a href=\"" + std::u16string(1, number) + u"\">" + std::u16string(3'000, u't') +
         u"</a></li><li>\n";
}

TEST_P(Engine, OnceTheBudgetIsSpentAnAttemptBeyondTheBoundGivesUpItsLineAndTheSearchGoesOn) {
  RegexpOptions bounded = options(true, true, true);
  // Each attempt may take 1000 steps; multiline is on, so each hit and each spending line is a
  // line of its own.
  bounded.match_limit = 1'000;
  std::u16string spending_lines;
  // Five lines of 3000 y's each; on each line, the attempt at the anchor fails only after about as
  // many steps as the line is long.
  for (int i = 0; i < 5; ++i) spending_lines += unclosed_anchor_line(3'000);
  struct BudgetCase {
    const char* what;
    std::u16string page;
    std::u16string links;
    bool complete;
  };
  // In the first case the long hit costs more than match_limit yet is still found, and complete
  // stays true. In the second, the failing lines spend the budget first, so the long hit's line is
  // given up, complete turns false, and hit 2 after it is still found.
  const std::vector<BudgetCase> cases = {
      {"the budget pays for a long hit", hit(u'1') + long_hit(u'L') + hit(u'2'), u"1L2", true},
      {"lines of failing long attempts spend the budget first",
       hit(u'1') + spending_lines + long_hit(u'L') + hit(u'2'), u"12", false},
  };
  for (const BudgetCase& test : cases) {
    const auto matches = execute(result_item_pattern, test.page, bounded);
    ASSERT_TRUE(matches);
    std::u16string links;
    // Links are joined in match order, so "1L2" means all three hits were found.
    for (std::size_t i = 0; i < matches->count(); ++i) links += matches->text(i, 1);
    EXPECT_EQ(links, test.links) << test.what;
    EXPECT_EQ(matches->complete, test.complete) << test.what;
  }

  RegexpOptions unbounded = bounded;
  // With no bound, the page without hit 2 gives both hit 1 and the long hit.
  unbounded.match_limit = UINT32_MAX;
  const auto all =
      execute(result_item_pattern, hit(u'1') + spending_lines + long_hit(u'L'), unbounded);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->count(), 2u) << "without the bound the long hit is found";
}

TEST_P(Engine, TheBoundCountsEachAttemptOnItsOwn) {
  // Fifty thousand attempts that fail at once, then a hit on the same line.
  std::u16string line;
  // Each "<b>x</b>" gives attempts that fail at once; 50000 of them make a line of 400000 units
  // before the hit.
  for (int i = 0; i < 50'000; ++i) line += u"<b>x</b>";
  line += u"<a href=\"L\">T</a></li><li>";
  // With the default options, the hit at the end of the line is found although the failed attempts
  // before it, taken together, are many.
  const auto matches = execute(u"<a href=\"(.*?)\">(.*?)</a></li><li>", line, options());
  ASSERT_TRUE(matches);
  ASSERT_EQ(matches->count(), 1u);
  EXPECT_EQ(matches->text(0, 1), u"L");
}

}  // namespace
