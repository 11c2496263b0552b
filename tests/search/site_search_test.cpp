// A site searched and a magnet link resolved under a definition, against the demo site on
// loopback: its built-in layout under the built-in definition, its GBK layout under the shipped
// demo-gbk definition, and the failures and mirrors around them.

#include "search/site_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo-site/gbk_layout.h"
#include "demo-site/site_content.h"
#include "sites/definition_reader.h"
#include "tests/support/demo_gbk_rows.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_demo_site.h"
#include "text/code_pages.h"

namespace {

const std::string du_zhan = "毒战";

// If the shipped file cannot be read, the refusal is recorded as a test failure and the built-in
// definition is returned, so the calling test still runs.
SiteDefinition demo_gbk_definition() {
  DefinitionReading reading = read_definition_file(SHIPPED_SITES_DIR "/demo-gbk.toml");
  EXPECT_TRUE(reading.definition.has_value()) << reading.refusal;
  return reading.definition.value_or(built_in_definition());
}

TEST(SiteSearch, ReadsTheBuiltInLayoutUnderTheBuiltInDefinition) {
  RunningDemoSite demo;
  AnsweringAddress answering;
  // Starts empty; search_site records in it the address that answered.
  SiteSearch search =
      search_site(built_in_definition(), {demo.address()}, du_zhan, 1, {}, answering);
  ASSERT_FALSE(search.page.failure.has_value());
  EXPECT_EQ(search.page.page_address, demo.address() + "/s/%E6%AF%92%E6%88%98/1/");
  // hit_count, hit_title and hit_info_hash describe what the demo site serves, so the rows are
  // checked against them one by one, in order.
  ASSERT_EQ(search.rows.size(), static_cast<std::size_t>(hit_count(du_zhan, 1)));
  for (std::size_t index = 0; index < search.rows.size(); ++index) {
    const int hit = static_cast<int>(index);
    EXPECT_EQ(gbk_to_utf8(search.rows[index].title), hit_title(du_zhan, 1, hit));
    EXPECT_EQ(search.rows[index].link,
              demo.address() + "/d/" + hit_info_hash(du_zhan, 1, hit) + "/");
  }
}

TEST(SiteSearch, ReadsTheGbkLayoutWithEveryGroupAndAbsoluteLinks) {
  RunningDemoSite demo;
  AnsweringAddress answering;
  SiteSearch search =
      search_site(demo_gbk_definition(), {demo.address()}, du_zhan, 2, {}, answering);
  ASSERT_FALSE(search.page.failure.has_value());
  // The GBK layout's response declares gbk in its content type.
  EXPECT_NE(search.page.outcome.content_type.find("gbk"), Text::npos);
  std::vector<DemoGbkRow> rows;
  for (const SiteRow& row : search.rows) {
    // Each row must carry five extra fields. Only the title and the magnet field hold GBK text, so
    // only those are converted.
    ASSERT_EQ(row.fields.size(), 5U) << "size, date, seeders, leechers and magnet";
    rows.push_back({gbk_to_utf8(row.title), row.link, row.fields[0], row.fields[1], row.fields[2],
                    row.fields[3], gbk_to_utf8(row.fields[4])});
  }
  EXPECT_EQ(rows, demo_gbk_rows(du_zhan, 2, demo.address()));
  EXPECT_FALSE(rows.empty());
}

TEST(SiteSearch, TellsAPageWithoutHitsFromAFailure) {
  RunningDemoSite demo;
  AnsweringAddress answering;
  // One past the last result page gets a normal answer with no hits, which counts as no failure.
  const int past_the_last = result_page_count(du_zhan) + 1;
  SiteSearch empty =
      search_site(built_in_definition(), {demo.address()}, du_zhan, past_the_last, {}, answering);
  EXPECT_FALSE(empty.page.failure.has_value());
  EXPECT_TRUE(empty.rows.empty());

  // The 404 body holds something that would match as a hit, to show that an error status's body is
  // never read for rows.
  LoopbackHttpServer missing(answer_with(http_response(404, {}, "<a href=\"x\">y</a></li><li>")));
  SiteSearch failed =
      search_site(built_in_definition(), {missing.base_address()}, du_zhan, 1, {}, answering);
  EXPECT_EQ(failed.page.failure, utf8_to_gbk("站点返回错误（404）"));
  EXPECT_TRUE(failed.rows.empty()) << "the body of an error status is no result page";
  EXPECT_EQ(failed.page.outcome.status_code, 404);
}

TEST(SiteSearch, GoesOnToTheNextAddressOnlyWhenOneCannotBeConnectedTo) {
  RunningDemoSite demo;
  const std::string refused = "http://127.0.0.1:" + std::to_string(refused_loopback_port());
  AnsweringAddress answering;
  SiteSearch search =
      search_site(built_in_definition(), {refused, demo.address()}, du_zhan, 1, {}, answering);
  ASSERT_FALSE(search.page.failure.has_value());
  EXPECT_EQ(search.page.site_address, demo.address());
  EXPECT_FALSE(search.rows.empty());
  ASSERT_NE(answering.address.load(), nullptr);
  EXPECT_EQ(*answering.address.load(), demo.address());
  // The address that answered is put first, ahead of the refused one.
  EXPECT_EQ(addresses_to_try({refused, demo.address()}, answering),
            (std::vector<Text>{demo.address(), refused}));

  // A site that answers with an error is the site's answer: its mirror is not asked.
  LoopbackHttpServer failing(answer_with(http_response(503)));
  // A default server, used here only to show that it receives no request.
  LoopbackHttpServer mirror;
  AnsweringAddress fresh;
  SiteSearch failed =
      search_site(built_in_definition(), {failing.base_address(), mirror.base_address()}, du_zhan,
                  1, {}, fresh);
  EXPECT_EQ(failed.page.failure, utf8_to_gbk("站点返回错误（503）"));
  EXPECT_TRUE(mirror.requests().empty());

  // None connects: the last one's failure is told.
  AnsweringAddress none;
  // Both addresses are refused, so the failure reported is the last one, and no address is
  // remembered.
  SiteSearch unreachable =
      search_site(built_in_definition(), {refused, refused}, du_zhan, 1, {}, none);
  EXPECT_EQ(unreachable.page.failure, utf8_to_gbk("无法连接 127.0.0.1"));
  EXPECT_EQ(none.address.load(), nullptr) << "an address that never answered is not remembered";
}

TEST(SiteSearch, AStopRaisedBeforehandAsksNothing) {
  LoopbackHttpServer server;
  // The stop is raised before the search, so it fails as stopped without opening any connection.
  StopSignal stop = new_stop_signal();
  raise_stop(stop);
  AnsweringAddress answering;
  SiteSearch search =
      search_site(built_in_definition(), {server.base_address()}, du_zhan, 1, stop, answering);
  EXPECT_EQ(search.page.outcome.failure, RequestFailure::stopped);
  EXPECT_TRUE(search.rows.empty());
  EXPECT_EQ(server.connection_count(), 0);
}

TEST(ResolveMagnet, FromTheDetailPageOrTheRow) {
  RunningDemoSite demo;
  const std::string hash = hit_info_hash(du_zhan, 1, 0);
  MagnetResolution from_page =
      resolve_magnet(built_in_definition(), demo.address() + "/d/" + hash + "/");
  EXPECT_FALSE(from_page.page.failure.has_value());
  // The built-in definition decodes the page's escapes first, the link's among them.
  EXPECT_TRUE(from_page.magnet.starts_with("magnet:?xt=urn:btih:" + hash + "&dn="))
      << from_page.magnet;

  // The GBK layout's rows hold their links: nothing is fetched, not even a wrong address.
  const std::string row_magnet = gbk_hit(du_zhan, 1, 0).magnet;
  MagnetResolution from_row =
      resolve_magnet(demo_gbk_definition(), "http://127.0.0.1:1/nowhere", row_magnet);
  EXPECT_EQ(from_row.magnet, row_magnet);
  // A status code of 0 shows that no request was made for the row's magnet.
  EXPECT_EQ(from_row.page.outcome.status_code, 0);

  // A page without the markers, and one that cannot be fetched.
  MagnetResolution none = resolve_magnet(built_in_definition(), demo.address() + "/");
  EXPECT_FALSE(none.page.failure.has_value());
  EXPECT_TRUE(none.magnet.empty());
  MagnetResolution missing = resolve_magnet(built_in_definition(), demo.address() + "/d/x/");
  EXPECT_EQ(missing.page.failure, utf8_to_gbk("站点返回错误（404）"));
  EXPECT_TRUE(missing.magnet.empty());
}

}  // namespace
