/*
 * Drives the search window end to end against loopback HTTP servers. Each test sets the keyword
 * box and starts a first-page or later-page search. It then checks the request line the site
 * received, the rows listed and the sequence of status texts. SetUp opens a fresh window, restarts
 * status recording and resets the shared current_page, and TearDown closes the window. Expected
 * statuses and rows are written in UTF-8 and converted to GBK before comparing.
 */
#include "search/result_search.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/http_service/http_client.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/search/search_window.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_waits.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"
#include "web/http_request.h"

namespace {

// This is the keyword open_search_window presets in the box, so tests that never set the box
// search for it.
const std::string du_zhan = "毒战";

// A first-page search as 搜 索 starts it: begun on the window's thread, run on a worker.
void list_first_page() {
  // When this returns nothing, no worker runs and no request is sent. The first test relies on
  // that for blank keywords.
  if (std::optional<FirstPageSearch> search = begin_first_page_search()) {
    // The init-capture copies the search value into the lambda, so it does not depend on this
    // function's local once the worker runs it.
    run_on_worker([search = *search] { search_first_page(search); });
  }
}

class ResultSearch : public testing::Test {
 protected:
  void SetUp() override {
    open_search_window();
    start_recording_statuses();
    // current_page is shared state that tests set directly, so it is reset to keep one test's page
    // out of the next.
    current_page = 0;
  }
  void TearDown() override { close_search_window(); }

  // Turns UTF-8 literals into GBK so they compare with what recorded_statuses returns.
  static std::vector<Text> statuses(std::initializer_list<const char*> utf8_texts) {
    std::vector<Text> texts;
    for (const char* text : utf8_texts) texts.push_back(utf8_to_gbk(text));
    return texts;
  }
};

// A site that records what it is asked and answers one page for every request.
struct RecordingSite {
  // Answers every request with the same 200 text/html page and keeps each request for
  // request_lines.
  LoopbackHttpServer server;
  explicit RecordingSite(const std::string& page = "<ul></ul>")
      : server(answer_with(http_response(200, {"Content-Type: text/html"}, page))) {
    // Points the window's searches at this server as soon as it exists, so any search started
    // afterwards reaches it.
    point_search_site_at(server.base_address());
  }
  std::vector<std::string> request_lines() const {
    std::vector<std::string> lines;
    for (const RecordedRequest& request : server.requests())
      lines.push_back(request.request_line());
    return lines;
  }
};

TEST_F(ResultSearch, AsksForTheKeywordAsTypedUtf8EncodedByteByByteAndThePageNumber) {
  struct Case {
    const char* keyword;  // as the box holds it
    int page;             // 0: the first-page search
    std::string target;   // empty: nothing is asked
  };
  const Case cases[] = {
      {"毒战", 0, "/s/%E6%AF%92%E6%88%98/1/"},
      {"毒战", 3, "/s/%E6%AF%92%E6%88%98/3/"},
      {"abc", 0, "/s/%61%62%63/1/"},
      {"a b", 12, "/s/%61%20%62/12/"},
      {"x", -2, "/s/%78/-2/"},
      {"기생충", 0, "/s/%EA%B8%B0%EC%83%9D%EC%B6%A9/1/"},
      {"🎬", 2, "/s/%F0%9F%8E%AC/2/"},
      {"Æon Flux", 0, "/s/%C3%86%6F%6E%20%46%6C%75%78/1/"},
      {" \u3000毒战\t ", 0, "/s/%E6%AF%92%E6%88%98/1/"},
      {"Tom\nJerry\n", 0, "/s/%54%6F%6D%20%4A%65%72%72%79/1/"},
      {"", 0, ""},
      {" \u3000\r\n", 0, ""},
      {"\t", 2, ""},
  };
  for (const Case& one : cases) {
    // A fresh site per case keeps each case's request list to its own request.
    RecordingSite site;
    set_control_text_utf8(keyword_box(), one.keyword);
    // Restarted after the box is set, so for a blank keyword the prompt is the only status
    // recorded.
    start_recording_statuses();
    if (one.page == 0) {
      list_first_page();
    } else {
      search_page(one.page, false);
    }
    std::vector<std::string> expected;
    // An empty target means no request at all, so the expected list stays empty.
    if (!one.target.empty()) expected.push_back("GET " + one.target + " HTTP/1.1");
    EXPECT_EQ(site.request_lines(), expected) << one.keyword << " " << one.page;
    if (one.target.empty()) {
      EXPECT_EQ(recorded_statuses(), statuses({"请输入关键词后再搜索"})) << one.page;
    }
  }
}

TEST_F(ResultSearch, WhileAPageComesTheStatusSaysWhichKeywordIsSearchedAsTyped) {
  // The site holds each page back a moment, so the status can be read while it comes.
  LoopbackHttpServer slow_site([](const RecordedRequest&, ServerConnection& connection) {
    // The 600 ms hold outlasts the 300 ms timer below, so the status is read while the page is
    // still on its way.
    connection.pause(std::chrono::milliseconds(600));
    connection.send(http_response(200, {}, "<li><a href=\"/d/1\">hit</a></li><li>\n"));
  });
  point_search_site_at(slow_site.base_address());
  set_control_text_utf8(keyword_box(), " 기생충\n");
  std::string status_meanwhile;
  // Captures the status text 300 ms in, halfway through the site's delay.
  QTimer::singleShot(300, [&] { status_meanwhile = control_text_utf8(status_label()); });
  current_page = 2;
  search_page(2, true);
  // The status shows the keyword trimmed of its leading space and newline, along with the page
  // number.
  EXPECT_EQ(status_meanwhile, "正在搜索“기생충”第（2）页…");
  // Once the page arrives, the status ends on the page indicator.
  EXPECT_EQ(control_text(status_label()), utf8_to_gbk("现正为第（2）页"));
}

// Unlike hits_in_page alone, the full search decodes percent escapes before matching. So escaped
// markup still yields a hit, and escaped titles and links arrive decoded.
TEST_F(ResultSearch, CutsEveryHitOutOfTheMarkupAsThePatternSays) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::pair<const char*, const char*>> rows;  // title, link (UTF-8)
  };
  const Case cases[] = {
      {"the last item is not followed by another",
       "<ul><li><a href=\"/d/1\">one</a></li><li><a href=\"/d/2\">two</a></li></ul>\n",
       {{"one", "/d/1"}}},
      {"capital letters",
       "<UL><LI><A HREF=\"/d/1\">One</A></LI><LI>size</LI>\n",
       {{"One", "/d/1"}}},
      {"markup inside a title",
       "<li><a href=\"/d/1\"><b>毒战</b> 2013</a></li><li>x</li>\n",
       {{"<b>毒战</b> 2013", "/d/1"}}},
      {"a hit broken across two lines",
       "<li><a href=\"/d/1\">one\n</a></li><li>x</li>\n<li><a href=\"/d/2\">two</a></li><li>\n",
       {{"two", "/d/2"}}},
      {"escapes decoded before matching",
       "<li><a href=\"/d/a%20b\">%E6%AF%92%E6%88%98%20HD</a></li><li>\n"
       "<li><a href%3D%22/d/c%22>c</a>%3C/li%3E%3Cli%3E\n",
       {{"毒战 HD", "/d/a b"}, {"c", "/d/c"}}},
      {"empty groups", "<li><a href=\"\"></a></li><li>\n", {{"", ""}}},
      {"no hits at all", "<html><body>nothing</body></html>", {}},
  };
  for (const Case& one : cases) {
    // The site serves the case's page for every request, and the box still holds the preset
    // keyword.
    RecordingSite site(one.page);
    list_first_page();
    std::vector<ListedRow> expected;
    for (auto [title, link] : one.rows)
      expected.emplace_back(utf8_to_gbk(title), utf8_to_gbk(link));
    EXPECT_EQ(listed_rows(), expected) << one.name;
  }
}

TEST_F(ResultSearch, TheFirstPageReplacesTheListAndReportsEachStage) {
  RunningSite site = start_site(0);
  // Stops the test if the site did not get a port.
  ASSERT_GT(site.port, 0);
  point_search_site_at(site_address(site));
  // A leftover row and a stale page of 7 show that the first page clears the list and sets
  // current_page back to 1.
  add_row(hit_list());
  current_page = 7;

  list_first_page();

  EXPECT_EQ(listed_rows(), demo_site_rows(du_zhan, 1, site_address(site)));
  EXPECT_EQ(current_page, 1);
  // Three statuses in order: searching, fetched, and the double-click hint.
  EXPECT_EQ(recorded_statuses(),
            statuses({"正在搜索“毒战”…", "获取完毕", "双击表项 立即解析磁力链接"}));
  stop_site(site);
}

// A site that sends its result page on one line, with a long menu of links before the hits: the
// first match runs from the menu's first link to the end of the first hit, and every further hit
// is a row of its own.
TEST_F(ResultSearch, APageOnOneLineIsListedFromTheMenusFirstLinkOn) {
  RunningSite site = start_site(0);
  ASSERT_GT(site.port, 0);
  point_search_site_at(site_address(site));
  const std::string keyword = "单行";
  set_control_text(keyword_box(), utf8_to_gbk(keyword));

  list_first_page();

  const std::vector<ListedRow> hits = demo_site_rows(keyword, 1, site_address(site));
  const std::vector<ListedRow> rows = listed_rows();
  // The counts match because the menu only widens the first hit's title; it adds no row.
  ASSERT_EQ(rows.size(), hits.size());
  // The first row's link is the menu's first link, and its title runs from there to the first real
  // hit's anchor.
  EXPECT_EQ(rows[0].second, "/t/1/"_gbk);
  EXPECT_TRUE(rows[0].first.starts_with(utf8_to_gbk("分类1</a> <a href=\"/t/2/\">分类2</a>")));
  EXPECT_TRUE(rows[0].first.ends_with("<a href=\"" + hits[0].second + "\">" + hits[0].first))
      << rows[0].first.substr(rows[0].first.size() - 200);
  // Every row after the first matches the demo site's hits exactly.
  EXPECT_EQ(std::vector(rows.begin() + 1, rows.end()), std::vector(hits.begin() + 1, hits.end()));
  EXPECT_EQ(recorded_statuses(),
            statuses({"正在搜索“单行”…", "获取完毕", "双击表项 立即解析磁力链接"}));
  stop_site(site);
}

TEST_F(ResultSearch, FurtherPagesAppendOrReplaceAndNameThePageLastAskedFor) {
  RunningSite site = start_site(0);
  ASSERT_GT(site.port, 0);
  std::string address = site_address(site);
  point_search_site_at(address);
  list_first_page();

  current_page = 2;
  // With true, page 2 is appended after page 1's rows; with false, as for page 3 below, the list
  // is replaced.
  search_page(2, true);
  std::vector<ListedRow> expected = demo_site_rows(du_zhan, 1, address);
  for (const ListedRow& row : demo_site_rows(du_zhan, 2, address)) expected.push_back(row);
  EXPECT_EQ(listed_rows(), expected);

  current_page = 3;
  search_page(3, false);
  EXPECT_EQ(listed_rows(), demo_site_rows(du_zhan, 3, address));

  // Later pages skip the fetched status and end with the indicator for the page asked for.
  EXPECT_EQ(recorded_statuses(),
            statuses({"正在搜索“毒战”…", "获取完毕", "双击表项 立即解析磁力链接",
                      "正在搜索“毒战”第（2）页…", "双击表项 立即解析磁力链接", "现正为第（2）页",
                      "正在搜索“毒战”第（3）页…", "双击表项 立即解析磁力链接", "现正为第（3）页"}));
  // current_page is set by the test before each call and stays at the last one asked for.
  EXPECT_EQ(current_page, 3);
  stop_site(site);
}

TEST_F(ResultSearch, GoesThroughTheProxySetForFetches) {
  RunningSite site = start_site(0);
  ASSERT_GT(site.port, 0);
  std::string address = site_address(site);
  point_search_site_at(address);
  ForwardingProxy proxy;
  // Fetches go through the proxy until it is cleared, and it is cleared right after the search so
  // later fetches go direct.
  set_fetch_proxy(proxy.address());

  list_first_page();
  set_fetch_proxy("");

  // Through a proxy, the request line carries the full address, not just the path.
  EXPECT_EQ(proxy.request_lines(),
            std::vector<std::string>{"GET " + address + "/s/%E6%AF%92%E6%88%98/1/ HTTP/1.1"});
  EXPECT_EQ(listed_rows(), demo_site_rows(du_zhan, 1, address));
  stop_site(site);
}

// Each way a page can fail to bring hits, as the status tells it. A failed or empty page lists
// nothing, and no page indicator follows it.
TEST_F(ResultSearch, EachKindOfFailureHasAStatusOfItsOwn) {
  const std::string hit = "<li><a href=\"/d/1\">hit</a></li><li>\n";
  const TlsIdentity identity = make_loopback_tls_identity();
  // The lowered one-second receive timeout lets the silent-server case fail quickly instead of
  // waiting ten seconds. The saved limits are restored after the loop.
  const HttpTransportLimits saved_limits = http_transport_limits();
  HttpTransportLimits lowered = saved_limits;
  lowered.receive_timeout = std::chrono::seconds(1);
  set_http_transport_limits(lowered);
  struct Case {
    const char* name;
    Responder responder;  // null: nothing listens
    bool tls;
    // Here 1, not 0, marks the first-page search.
    int page;  // 1: the first-page search
    const char* status;
  };
  auto answer = [](int status, std::string body) {
    return answer_with(http_response(status, {}, body));
  };
  // A 404 or 500 fails even when its body holds a hit. An empty 200 page is no failure, but it
  // reads differently on the first page than on later pages.
  const Case cases[] = {
      {"refused port", nullptr, false, 1, "获取失败，无法连接 127.0.0.1"},
      {"silent server",
       [](const RecordedRequest&, ServerConnection& connection) {
         // Holds the connection past the lowered timeout, so the client reports a timeout.
         connection.pause(std::chrono::seconds(10));
       },
       false, 1, "获取失败，站点 127.0.0.1 响应超时"},
      {"reset",
       [](const RecordedRequest&, ServerConnection& connection) { connection.reset_after_reply(); },
       false, 1, "获取失败，连接中断"},
      {"404 with hits in its body", answer(404, hit), false, 1, "获取失败，站点返回错误（404）"},
      {"500 while paging", answer(500, hit), false, 2, "获取失败，站点返回错误（500）"},
      {"untrusted certificate", answer(200, hit), true, 1,
       "获取失败，站点 127.0.0.1 的证书不受信任"},
      {"page without hits", answer(200, "<ul></ul>"), false, 1, "没有找到结果"},
      {"paging past the last page", answer(200, "<ul></ul>"), false, 2, "没有更多结果"},
  };
  for (const Case& one : cases) {
    std::optional<LoopbackHttpServer> server;
    if (one.responder) {
      // With tls set, the server presents a loopback identity the client does not trust, which
      // yields the certificate status.
      server.emplace(one.responder, one.tls ? &identity : nullptr);
      point_search_site_at(server->base_address());
    } else {
      // A port where nothing listens gives the refused-connection status.
      point_search_site_at("http://127.0.0.1:" + std::to_string(refused_loopback_port()));
    }
    // A row left in the list must be gone after every kind of failure.
    add_row(hit_list());
    start_recording_statuses();
    if (one.page == 1) {
      list_first_page();
    } else {
      search_page(one.page, false);
    }
    EXPECT_EQ(recorded_statuses().back(), utf8_to_gbk(one.status)) << one.name;
    // Exactly two statuses: searching, then the outcome, with no page indicator after it.
    EXPECT_EQ(recorded_statuses().size(), 2u) << one.name;
    EXPECT_TRUE(listed_rows().empty()) << one.name;
  }
  set_http_transport_limits(saved_limits);
}

}  // namespace
