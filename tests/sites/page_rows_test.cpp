/*
 * Checks how rows_in_page turns a search results page into SiteRow values under a definition's row
 * pattern, and how detail_page_magnet takes a magnet link from a detail page. Each match of the
 * pattern gives one row. Title and link come from their named groups, with the link made absolute
 * against the page address. The fields hold only the optional groups the pattern has, in the order
 * optional_columns gives. Definitions come from definition_with_rows, whose pattern is made ready
 * as the reader would, and pages are written in UTF-8, then converted to GBK before reading.
 */
#include "sites/page_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/regex_object.h"
#include "sites/absolute_link.h"
#include "tests/sites/definition_fixtures.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

// Title, link, then each optional group by its name, empty where the definition lacks it.
std::vector<std::string> row_fields(const SiteDefinition& definition, const SiteRow& row) {
  // The title is held in GBK and converted back; the link is compared as it stands.
  std::vector<std::string> fields = {gbk_to_utf8(row.title), row.link};
  // row_field gives an empty text for a group the pattern lacks, so every row here has the same
  // number of entries: title, link and five optional ones.
  for (const char* name : optional_group_names) {
    fields.push_back(gbk_to_utf8(row_field(definition, row, name)));
  }
  return fields;
}

struct RowsCase {
  const char* what;
  std::string pattern;
  TitleMode title;
  std::string page;  // UTF-8
  std::vector<std::vector<std::string>> rows;
};

// The first case resolves "../../../d/1.html" against the page's directory /gbk/s/x/1/, climbing
// three levels to /gbk/ to give /gbk/d/1.html. In text mode &#x6218; and &#25112; name the same
// character, so both read as 战, while an unknown reference stays as written.
TEST(RowsInPage, TakesEachFieldFromTheGroupOfItsName) {
  const std::string page_address = "http://127.0.0.1:47321/gbk/s/x/1/";
  const RowsCase cases[] = {
      {"the two required groups, in either order, links made absolute",
       R"p(<td>(?<title>[^<]*)</td><td><a href="(?<link>[^"]*)">)p",
       TitleMode::as_written,
       "<tr><td>毒战</td><td><a href=\"../../../d/1.html\"></tr>\n"
       "<tr><td>two</td><td><a href=\"http://x.test/d/2\"></tr>\n",
       {{"毒战", "http://127.0.0.1:47321/gbk/d/1.html", "", "", "", "", ""},
        {"two", "http://x.test/d/2", "", "", "", "", ""}}},
      {"every optional group",
       R"p(<a href="(?<link>[^"]*)">(?<title>.*?)</a> (?<size>[^|]*)\|(?<date>[^|]*)\|)p"
       R"p((?<seeders>\d+)\|(?<leechers>\d+)\|(?<magnet>magnet:[^|]*)\|)p",
       TitleMode::as_written,
       "<a href=\"/d/1\">毒战</a> 2.83 GB|2026-12-01|12|3|magnet:?xt=urn:btih:AB|\n",
       {{"毒战", "http://127.0.0.1:47321/d/1", "2.83 GB", "2026-12-01", "12", "3",
         "magnet:?xt=urn:btih:AB"}}},
      {"a group that takes no part is empty",
       R"p(<a href="(?<link>[^"]*)">(?<title>[^<]*)</a>(?: (?<seeders>\d+))?;)p",
       TitleMode::as_written,
       "<a href=\"/d/1\">one</a>;<a href=\"/d/2\">two</a> 7;",
       {{"one", "http://127.0.0.1:47321/d/1", "", "", "", "", ""},
        {"two", "http://127.0.0.1:47321/d/2", "", "", "7", "", ""}}},
      {"title as text: markup removed, references read, spaces run together",
       R"p(<a href="(?<link>[^"]*)">(?<title>.*?)</a>)p",
       TitleMode::text,
       "<a href=\"/d/1\"> <b>毒战</b>  &amp;\t&#x6218;&#25112;&lt;x&gt; &unknown; </a>",
       {{"毒战 & 战战<x> &unknown;", "http://127.0.0.1:47321/d/1", "", "", "", "", ""}}},
      {"title as written keeps the markup",
       R"p(<a href="(?<link>[^"]*)">(?<title>.*?)</a>)p",
       TitleMode::as_written,
       "<a href=\"/d/1\"><b>A</b>&amp;</a>",
       {{"<b>A</b>&amp;", "http://127.0.0.1:47321/d/1", "", "", "", "", ""}}},
      {"nothing matches",
       R"p(<a href="(?<link>[^"]*)">(?<title>.*?)</a>)p",
       TitleMode::text,
       "<p>nothing</p>",
       {}},
  };
  for (const RowsCase& c : cases) {
    const SiteDefinition definition = definition_with_rows(c.pattern, c.title);
    std::vector<std::vector<std::string>> rows;
    for (const SiteRow& row : rows_in_page(definition, utf8_to_gbk(c.page), page_address)) {
      rows.push_back(row_fields(definition, row));
      // fields holds only the optional groups this definition has, so its size follows
      // optional_columns rather than the five names.
      EXPECT_EQ(row.fields.size(), optional_columns(definition).size()) << c.what;
    }
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

struct EncodedPageCase {
  const char* what;
  std::string content_type;
  std::string word;  // in the page's encoding
  bool bytes_follow_units;
};

// Rows are read from the engine's spans, straight from the page's bytes where they follow its
// units: each row must be what reading each group alone, then the title and link steps, gives.
TEST(RowsInPage, GiveWhatReadingEachGroupAloneGives) {
  // [^]*? lazily matches any character, newlines included, so the magnet group stops at the next
  // line break or at the page's end.
  const SiteDefinition definition = definition_with_rows(
      R"p(<tr><a href="(?<link>[^"]*)">(?<title>.*?)</a>(?:<i>(?<size>[^<]*)</i>)?)p"
      R"p(<u>(?<date>[^<]*)</u>(?<magnet>[^]*?)(?:\n|$))p",
      TitleMode::text);
  const std::string page_address = "http://127.0.0.1:47321/gbk/s/x/1/";
  const EncodedPageCase cases[] = {
      {"ASCII", "text/html; charset=gbk", "word", true},
      {"GBK pairs", "text/html; charset=gbk", utf8_to_gbk("毒战"), true},
      {"GB18030 four-byte characters", "text/html; charset=gb18030",
       "\xB6\xBE\x83\x36\x84\x33\x94\x39\xFC\x36", false},
      {"the euro sign, one byte in GBK", "text/html; charset=gbk", "\x80\xB6\xBE", false},
      {"Big5", "text/html; charset=big5", "\xAC\x72\xBE\xD4", false},
      {"UTF-8", "text/html; charset=utf-8", "毒战€😀", false},
  };
  for (const EncodedPageCase& c : cases) {
    // A title with markup and references, one with empty groups and one without its size, and a
    // last row whose magnet group runs into the page's end. The page is long enough to be read
    // by the converter's tables, which a short text uses only once another made them.
    const std::string page =
        "<html><!--" + std::string(4096, '-') + "-->" + c.word + "\n<tr><a href=\"d/1\"> <b>" + c.word +
        "</b> &amp; &#25112;&#x1F600;</a><i>2.83 GB</i><u>2026-12-01</u>magnet:?xt=" + c.word +
        "\n<tr><a href=\"\">  </a><i></i><u></u>\n<tr><a href=\"/d/3?x=/./y\">" + c.word +
        "</a><u>" + c.word + "</u>" + c.word;
    const DecodedPage decoded = definition_decoded_page(definition, page, c.content_type);
    // The cases expect bytes_follow_units for ASCII and GBK pairs, and not for the other
    // encodings.
    EXPECT_EQ(decoded.bytes_follow_units, c.bytes_follow_units) << c.what;
    const std::vector<SiteRow> rows = rows_in_page(definition, decoded, page_address);
    // The reference: the same pattern run over the whole decoded text, with each group then read
    // alone by its number.
    RegexObject plain;
    plain.create(definition.results.pattern, decoded.gbk);
    ASSERT_EQ(rows.size(), 3u) << c.what;
    ASSERT_EQ(plain.match_count(), 3) << c.what;
    const std::vector<Text> columns = optional_columns(definition);
    // Match numbers start at 1, row indices at 0.
    for (int match = 1; match <= 3; ++match) {
      const SiteRow& row = rows[static_cast<std::size_t>(match - 1)];
      const auto group = [&](const char* name) {
        return plain.submatch_text(match, group_number(definition.results, name));
      };
      EXPECT_EQ(row.title, markup_text(group("title"))) << c.what << " " << match;
      EXPECT_EQ(row.link, absolute_link(page_address, group("link"))) << c.what << " " << match;
      ASSERT_EQ(row.fields.size(), columns.size()) << c.what;
      for (std::size_t f = 0; f < columns.size(); ++f) {
        EXPECT_EQ(row.fields[f], group(columns[f].c_str())) << c.what << " " << columns[f];
      }
    }
    // The second row's title is only spaces, which text mode runs together into nothing.
    EXPECT_EQ(rows[1].title, "") << c.what;
    // A dot segment in the query stays as written.
    EXPECT_EQ(rows[2].link, "http://127.0.0.1:47321/d/3?x=/./y") << c.what;
    // In the last row the date and magnet groups both hold the word, and the fields run size,
    // date, magnet.
    EXPECT_EQ(rows[2].fields.back(), rows[2].fields[1]) << c.what;
  }
}

// A pattern from a file goes through the engine's work bound: a line it cannot settle costs a
// bounded amount of work and the rows around it are still found.
TEST(RowsInPage, AHostilePatternStaysBounded) {
  // (?:a|a)+ gives two choices for each a, so on the 5000-a line that ends in x the ways to fail
  // double with each a. The bound stops that line, while "abc" and "aabc" still give rows.
  const SiteDefinition definition = definition_with_rows("(?<title>(?:a|a)+b)(?<link>c)");
  const std::string page = "abc\n" + std::string(5000, 'a') + "xbc\naabc\n";
  std::vector<std::string> titles;
  // No page address is passed here; only the titles are checked.
  for (const SiteRow& row : rows_in_page(definition, page)) titles.push_back(row.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"ab", "aab"}));
}

// Only the first list item holds an anchor, so one row comes back, with its relative link resolved
// against a.test.
TEST(RowsInPage, UnderTheBuiltInDefinitionTakesLinkAndTitleByNumber) {
  const std::vector<SiteRow> rows = rows_in_page(
      built_in_definition(), "<LI><A HREF=\"/d/1\">One</A></LI><LI>x\n", "http://a.test/s/x/1/");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "One");
  EXPECT_EQ(rows[0].link, "http://a.test/d/1");
}

// The pattern lists seeders before size, yet the columns come back as size, seeders, magnet; the
// built-in definition has none.
TEST(OptionalColumns, AreTheOptionalGroupsInTheirFixedOrder) {
  EXPECT_EQ(optional_columns(
                definition_with_rows("(?<seeders>1)(?<title>2)(?<size>3)(?<link>4)(?<magnet>5)p")),
            (std::vector<Text>{"size", "seeders", "magnet"}));
  EXPECT_TRUE(optional_columns(built_in_definition()).empty());
}

TEST(DetailPageMagnet, TakesTheLinkBetweenTheMarkersOrFromThePattern) {
  const Text built_in_page =
      "<a>BTUP在线观看</a>\r\n<a href=\"magnet:?xt=urn:btih:1\">磁力链接</a>"_gbk;
  // The built-in markers find the link between them; the bare link with no markers around it gives
  // an empty text.
  EXPECT_EQ(detail_page_magnet(built_in_definition(), built_in_page), "magnet:?xt=urn:btih:1");
  EXPECT_EQ(detail_page_magnet(built_in_definition(), "magnet:?xt=urn:btih:1"), "");

  SiteDefinition by_pattern = definition_with_rows("(?<title>)(?<link>)p");
  by_pattern.magnet_pattern = named_pattern(R"p(href="(?<magnet>magnet:\?[^"]+)")p");
  // With two matches on the page, the first is taken.
  EXPECT_EQ(
      detail_page_magnet(by_pattern, "<a href=\"magnet:?xt=1\">a</a><a href=\"magnet:?xt=2\">"),
      "magnet:?xt=1");
  EXPECT_EQ(detail_page_magnet(by_pattern, "<a href=\"/d/1\">"), "");

  // A definition whose rows hold the link fetches no detail page for it.
  EXPECT_EQ(
      detail_page_magnet(definition_with_rows("(?<title>)(?<link>)(?<magnet>)p"), built_in_page),
      "");
}

}  // namespace
