/*
 * Checks three pieces of result page logic with table-driven cases. The first is how a search
 * address is built from a base address, a keyword and a page number. The second is how a typed
 * keyword is trimmed and joined before it is searched. The third is which title and link pairs are
 * cut from a page's markup. Each test loops over its case array and streams the failing input next
 * to the mismatch. The hit cases are written in UTF-8 and converted to GBK on both sides, because
 * hits_in_page is fed the converted page.
 */
#include "search/result_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/code_pages.h"

namespace {

// Every byte of the keyword becomes a %XX escape, ASCII letters included, so "abc" gives
// %61%62%63. An empty keyword leaves an empty path segment, and a negative page is written as it
// is. An empty base makes the address start at /s/.
TEST(ResultPageAddress, PutsTheKeywordUtf8EncodedByteByByteAndThePageNumberAfterTheBase) {
  struct Case {
    std::string base;
    const char* keyword;  // UTF-8
    int page;
    std::string address;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "毒战", 1, "http://127.0.0.1:8080/s/%E6%AF%92%E6%88%98/1/"},
      {"https://example.test", "abc", 3, "https://example.test/s/%61%62%63/3/"},
      {"http://x", "a b/?", 12, "http://x/s/%61%20%62%2F%3F/12/"},
      {"http://x", "", 1, "http://x/s//1/"},
      {"http://x", "x", -2, "http://x/s/%78/-2/"},
      {"", "x", 2, "/s/%78/2/"},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(result_page_address(one.base, one.keyword, one.page), one.address)
        << one.keyword << " " << one.page;
  }
}

// Only the ends are trimmed, and the ideographic space U+3000 counts as a blank there. Inner runs
// such as "a  b" survive. A line break with spaces or tabs around it collapses into one space.
// Input made only of blanks becomes empty.
TEST(KeywordAsSearched, TrimsSpacesTabsAndLineBreaksAtBothEndsAndJoinsPastedLines) {
  struct Case {
    const char* typed;
    const char* searched;
  };
  const Case cases[] = {
      {"1080P", "1080P"},
      {"  毒战 ", "毒战"},
      {"\t\r\n毒战\r\n", "毒战"},
      {"\u3000毒战\u3000 \u3000", "毒战"},
      {"a  b\u3000c", "a  b\u3000c"},
      {"Tom\nJerry", "Tom Jerry"},
      {"Tom \r\n\tJerry", "Tom Jerry"},
      {"기생충", "기생충"},
      {" \u3000\t\n", ""},
      {"", ""},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(keyword_as_searched(one.typed), one.searched) << one.typed;
  }
}

// A hit is an anchor whose closing </a></li> is followed at once by <li> on the same line. So the
// last item of a list, an anchor split by a newline and percent-escaped markup all give nothing.
// The title is the shortest stretch that reaches such a follower, which is why two anchors before
// one <li> become a single hit spanning both.
TEST(HitsInPage, CutsEveryAnchorFollowedAtOnceByTheNextItemOnItsLine) {
  struct Case {
    const char* name;
    std::string page;                                       // UTF-8
    std::vector<std::pair<std::string, std::string>> hits;  // title, link (UTF-8)
  };
  const Case cases[] = {
      {"the last item is not followed by another",
       "<ul><li><a href=\"/d/1\">one</a></li><li><a href=\"/d/2\">two</a></li></ul>\n",
       {{"one", "/d/1"}}},
      {"every hit in the page's order",
       "<li><a href=\"/d/1\">one</a></li><li>\n<li><a href=\"/d/2\">two</a></li><li>"
       "<a href=\"/d/3\">three</a></li><li>\n",
       {{"one", "/d/1"}, {"two", "/d/2"}, {"three", "/d/3"}}},
      {"capital letters", "<LI><A HREF=\"/d/1\">One</A></LI><LI>size</LI>\n", {{"One", "/d/1"}}},
      {"markup and GBK inside a title",
       "<li><a href=\"/d/1\"><b>毒战</b> 2013</a></li><li>x\n",
       {{"<b>毒战</b> 2013", "/d/1"}}},
      {"a hit broken across two lines",
       "<li><a href=\"/d/1\">one\n</a></li><li>x</li>\n<li><a href=\"/d/2\">two</a></li><li>\n",
       {{"two", "/d/2"}}},
      {"the shortest title and link that lead to the next item",
       "<a href=\"/d/1\">a</a> <a href=\"/d/2\">b</a></li><li>\n",
       {{"a</a> <a href=\"/d/2\">b", "/d/1"}}},
      {"escapes left in the page are not markup",
       "<li><a href%3D%22/d/c%22>c</a>%3C/li%3E%3Cli%3E\n",
       {}},
      {"empty groups", "<li><a href=\"\"></a></li><li>\n", {{"", ""}}},
      {"no hits at all", "<html><body>nothing</body></html>", {}},
      {"an empty page", "", {}},
  };
  for (const Case& one : cases) {
    // Expected pairs are converted to GBK so they compare byte for byte with what hits_in_page
    // returns for the converted page.
    std::vector<std::pair<Text, Text>> expected;
    for (const auto& [title, link] : one.hits) {
      expected.emplace_back(utf8_to_gbk(title), utf8_to_gbk(link));
    }
    std::vector<std::pair<Text, Text>> found;
    for (const Hit& hit : hits_in_page(utf8_to_gbk(one.page))) {
      found.emplace_back(hit.title, hit.link);
    }
    EXPECT_EQ(found, expected) << one.name;
  }
}

}  // namespace
