/*
 * Checks the demo site's GBK layout without a network: gbk_layout_page turns a request target into
 * a status, a content type and a body, and the tests compare those with the rows demo_gbk_rows
 * says a result page holds. Bodies are raw GBK; recoded turns them into UTF-8 before UTF-8 text
 * such as markup or the keyword is searched for, and it fails the test when a body is not valid
 * GBK. Rows built with the site address carry absolute links, so stripping that prefix gives a
 * target to request. The tests cover encoding declarations, the mix of sizes, counts, markup and
 * link forms on a result page, query parsing and paging, empty results, detail pages and 404s.
 */
#include "demo-site/gbk_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/demo-site/shipped_definition.h"
#include "tests/support/demo_gbk_rows.h"

namespace {

// Passed to demo_gbk_rows so that rows carry absolute links; tests strip it to get a target.
const std::string site = "http://127.0.0.1:47321";
const std::string du_zhan = "毒战";
const std::string du_zhan_in_gbk = "\xB6\xBE\xD5\xBD";
const std::string du_zhan_escaped = "%B6%BE%D5%BD";
const std::string search = "/gbk/search.php";

TEST(GbkLayout, PagesAreGbkAndDeclareIt) {
  for (const std::string& target :
       {gbk_result_target(du_zhan, 1), gbk_result_target(du_zhan, 99), std::string("/gbk/"),
        demo_gbk_rows(du_zhan, 1, "").front().link, std::string("/gbk/nothing")}) {
    SitePage page = gbk_layout_page(target);
    EXPECT_EQ(page.content_type, "text/html; charset=gbk") << target;
    const std::size_t meta = page.body.find("<meta charset=\"gbk\">");
    // find gives npos when the meta tag is missing, so this fails then too.
    EXPECT_LT(meta, 1024u) << target;
    EXPECT_FALSE(recoded(page.body, "GBK", "UTF-8").empty()) << target;
  }
  SitePage page = gbk_layout_page(gbk_result_target(du_zhan, 1));
  // The raw body holds the keyword as GBK bytes and never as UTF-8.
  EXPECT_NE(page.body.find(du_zhan_in_gbk), std::string::npos);
  EXPECT_EQ(page.body.find(du_zhan), std::string::npos) << "UTF-8 on a GBK page";
}

// What the tool's columns are sorted and read by: on one page, sizes in every unit, counts of
// one digit and of four or more, titles with a bold tag and with an ampersand, and links of both
// relative kinds.
TEST(GbkLayout, AResultPageMixesUnitsCountsMarkupAndLinkForms) {
  const std::vector<DemoGbkRow> rows = demo_gbk_rows(du_zhan, 1, site);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(default_hits_per_page));
  for (const char* unit : {" KB", " MB", " GB"}) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const DemoGbkRow& row) {
      return row.size.ends_with(unit);
    })) << unit;
  }
  // Generic lambda taking a predicate: true when any row's seeder or leecher count satisfies it.
  // stoi throws on a count that is not a number.
  auto any_count = [&](auto holds) {
    return std::any_of(rows.begin(), rows.end(), [&](const DemoGbkRow& row) {
      return holds(std::stoi(row.seeders)) || holds(std::stoi(row.leechers));
    });
  };
  EXPECT_TRUE(any_count([](int count) { return count < 10; }));
  EXPECT_TRUE(any_count([](int count) { return count >= 1000; }));
  for (const DemoGbkRow& row : rows) {
    EXPECT_TRUE(row.title.starts_with(du_zhan + " ")) << row;
    EXPECT_EQ(row.title.find('<'), std::string::npos) << row;
    EXPECT_EQ(row.magnet.find("&amp;"), std::string::npos) << row;
    EXPECT_TRUE(row.link.starts_with(site + "/gbk/detail.php?hash=")) << row;
  }

  const std::string page =
      recoded(gbk_layout_page(gbk_result_target(du_zhan, 1)).body, "GBK", "UTF-8");
  EXPECT_NE(page.find("target=\"_blank\"><b>" + du_zhan + "</b> "), std::string::npos);
  EXPECT_NE(page.find("&amp;1080P"), std::string::npos);
  EXPECT_NE(page.find("&amp;dn="), std::string::npos);
  EXPECT_EQ(page.find("&dn="), std::string::npos) << "a bare ampersand in a magnet link";
  EXPECT_NE(page.find("<a href=\"detail.php?hash="), std::string::npos);
  EXPECT_NE(page.find("<a href=\"/gbk/detail.php?hash="), std::string::npos);
  EXPECT_EQ(page.find("http://"), std::string::npos) << "an absolute link";
}

TEST(GbkLayout, PagingAndTheKeywordInTheQuery) {
  const std::string page_one = gbk_layout_page(gbk_result_target(du_zhan, 1)).body;
  // Without a page number, page 1; the parameters in either order.
  EXPECT_EQ(gbk_layout_page(search + "?keyword=" + du_zhan_escaped).body, page_one);
  EXPECT_EQ(gbk_layout_page(search + "?page=1&keyword=" + du_zhan_escaped).body, page_one);
  EXPECT_NE(gbk_layout_page(gbk_result_target(du_zhan, 2)).body, page_one);
  // A '+' stands for a space, as a form sends it.
  EXPECT_EQ(gbk_layout_page(search + "?keyword=abc+2&page=1").body,
            gbk_layout_page(search + "?keyword=abc%202&page=1").body);
  // Rows exist for a keyword with a space, so the pages compared above are not both simply empty.
  EXPECT_FALSE(demo_gbk_rows("abc 2", 1, site).empty());
  // The page links to the next one, relative, as the site's own links are.
  EXPECT_NE(page_one.find("<a href=\"search.php?keyword=" + du_zhan_escaped + "&amp;page=2\">"),
            std::string::npos);
  // Each hit's detail page is the first layout's hit's, in its own layout.
  const std::vector<DemoGbkRow> rows = demo_gbk_rows(du_zhan, 2, site);
  // The hit at index i of page 2 takes its link and magnet from hit_info_hash(keyword, 2, i).
  for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
    EXPECT_EQ(rows[index].link, site + "/gbk/detail.php?hash=" + hit_info_hash(du_zhan, 2, index));
    EXPECT_EQ(rows[index].magnet, magnet_link_for(hit_info_hash(du_zhan, 2, index)));
  }
}

TEST(GbkLayout, RequestsWithoutHitsGetAnEmptyResultPage) {
  const std::string targets[] = {
      search,                             // no keyword
      search + "?keyword=&page=1",        // empty keyword
      search + "?keyword=%FF%FF&page=1",  // not GBK
      search + "?keyword=%B6&page=1",     // a character cut short
      search + "?keyword=" + du_zhan_escaped + "&page=0",
      search + "?keyword=" + du_zhan_escaped + "&page=-1",
      search + "?keyword=" + du_zhan_escaped + "&page=abc",
      search + "?keyword=" + du_zhan_escaped + "&page=999999999",
      search + "?keyword=" + du_zhan_escaped + "&page=99999999999999999999",
      search + "?keyword=" + du_zhan_escaped + "&page=",
  };
  // Every request without hits still gets status 200 and a results table with no rows and no
  // magnet link.
  for (const std::string& target : targets) {
    SitePage page = gbk_layout_page(target);
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_NE(page.body.find("<table class=\"hits\">\n</table>"), std::string::npos) << target;
    EXPECT_EQ(page.body.find("magnet:"), std::string::npos) << target;
  }
  // A keyword that GBK cannot encode yields no target and no rows.
  EXPECT_TRUE(gbk_result_target("\xF0\x9F\x98\x80", 1).empty()) << "a keyword GBK cannot write";
  EXPECT_TRUE(demo_gbk_rows("\xF0\x9F\x98\x80", 1, site).empty());
}

TEST(GbkLayout, ADetailPageHoldsTheRowsMagnetLinkForMarkersAndForAPattern) {
  for (const DemoGbkRow& row : demo_gbk_rows(du_zhan, 1, site)) {
    const std::string target = row.link.substr(site.size());
    SitePage detail = gbk_layout_page(target);
    ASSERT_EQ(detail.status, 200) << target;
    const std::string page = recoded(detail.body, "GBK", "UTF-8");
    // As markup writes it, "&amp;" between the parameters.
    std::string written = row.magnet;
    // replace touches only the first '&'.
    written.replace(written.find('&'), 1, "&amp;");
    EXPECT_NE(page.find(magnet_link_opening + written + magnet_link_closing), std::string::npos)
        << page;
    std::vector<NamedGroups> found =
        named_matches("href=\"(?<magnet>magnet:\\?[^\"]+)\"", page, true);
    ASSERT_EQ(found.size(), 1u) << page;
    EXPECT_EQ(found[0]["magnet"], written);

    std::string upper_target = target;
    // Uppercases every character after "hash=" and expects the same body, so the hash is looked up
    // regardless of case.
    std::transform(upper_target.begin() + upper_target.find("hash=") + 5, upper_target.end(),
                   upper_target.begin() + upper_target.find("hash=") + 5,
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_EQ(gbk_layout_page(upper_target).body, detail.body);
  }
}

TEST(GbkLayout, OtherTargetsAreNotFound) {
  // Unknown paths, a missing or malformed hash, and path-style targets under /gbk/ all get 404,
  // still declared as GBK.
  for (const std::string& target : std::vector<std::string>{
           "/gbk/nothing", "/gbk/detail.php", "/gbk/detail.php?hash=abc",
           "/gbk/detail.php?hash=" + std::string(40, 'z'), "/gbk/search.php/1",
           "/gbk/d/" + hit_info_hash(du_zhan, 1, 0) + "/", "/gbk/s/" + du_zhan_escaped + "/1/"}) {
    SitePage page = gbk_layout_page(target);
    EXPECT_EQ(page.status, 404) << target;
    EXPECT_EQ(page.content_type, "text/html; charset=gbk") << target;
  }
  EXPECT_EQ(gbk_layout_page("/gbk/").status, 200);
}

}  // namespace
