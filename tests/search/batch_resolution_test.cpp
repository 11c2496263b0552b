/*
 * Tests resolve_chosen_hits against a loopback detail site: each chosen hit pairs a list row with
 * a detail page, and the links found are copied or opened. DetailSite's handler answers by path
 * and records the peak number of requests it held at once, so the tests can check the limit on
 * parallel fetches. Each test then reads the recorded statuses, the clipboard and the recorded
 * opened URLs.
 */
#include "search/batch_resolution.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "tests/search/search_window.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_waits.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

const std::string opening = "BTUP在线观看</a>\r\n<a href=\"";
const std::string closing = "\">磁力链接</a>";

// Every link shares one hash and differs only in its dn name, so magnet("3") ends in "&dn=3" and
// links are told apart by name.
std::string magnet(const std::string& name) {
  return "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=" + name;
}

// Detail pages by the first word of their path: /link/NAME/ holds the magnet link named NAME,
// /none/NAME/ holds no link, and any other path is not found. Each answer waits a while, and the
// server counts how many requests it holds at once.
class DetailSite {
 public:
  explicit DetailSite(std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : server_([this, delay](const RecordedRequest& request, ServerConnection& connection) {
          // in_flight_ counts the requests between arrival and reply. The loop raises
          // most_at_once_ to now only if now is higher. compare_exchange_weak reloads seen when it
          // fails, including spurious failures, so the loop retries until the peak is at least
          // now.
          const int now = ++in_flight_;
          int seen = most_at_once_;
          while (now > seen && !most_at_once_.compare_exchange_weak(seen, now)) {
          }
          // The pause holds each request open so parallel fetches overlap. The counter drops
          // before the reply is sent.
          connection.pause(delay);
          --in_flight_;
          const std::string line = request.request_line();
          // For "GET /link/3/ HTTP/1.1", taking the text from offset 4 up to the next space gives
          // "/link/3/".
          const std::string path = line.substr(4, line.find(' ', 4) - 4);
          if (path.rfind("/link/", 0) == 0) {
            // Drops the six characters of "/link/" and the trailing slash, so "/link/3/" gives
            // "3". Paths are expected to end in "/".
            const std::string name = path.substr(6, path.size() - 7);
            connection.send(http_response(200, {}, opening + magnet(name) + closing));
          } else if (path.rfind("/none/", 0) == 0) {
            connection.send(http_response(200, {}, "<p>no link here</p>"));
          } else {
            connection.send(http_response(404));
          }
        }) {}

  Text address(const std::string& path) const { return server_.base_address() + path; }
  int most_at_once() const { return most_at_once_; }

 private:
  std::atomic<int> in_flight_ = 0;
  std::atomic<int> most_at_once_ = 0;
  LoopbackHttpServer server_;
};

std::string clipboard_text() {
  return QGuiApplication::clipboard()->text().toStdString();
}

// Reports failure for any link whose text holds "dn=fail" and success for the rest. It is
// installed as url_launcher in the opener test below.
OpenOutcome fail_on_links_named_fail(const std::string& utf8_text) {
  if (utf8_text.find("dn=fail") != std::string::npos) return OpenOutcome::failed;
  return OpenOutcome::opened;
}

class BatchResolution : public testing::Test {
 protected:
  void SetUp() override {
    open_search_window();
    start_recording_statuses();
    start_recording_opened_urls();
    // A known clipboard text lets the tests tell whether a resolution replaced it.
    QGuiApplication::clipboard()->setText("before");
  }
  void TearDown() override { close_search_window(); }
};

TEST_F(BatchResolution, FetchesAtMostFourDetailPagesAtATimeAndCountsEachFinishedOne) {
  // Ten pages with 300 ms each keep enough requests waiting that a peak of exactly four shows the
  // limit is both reached and kept.
  DetailSite site(std::chrono::milliseconds(300));
  std::vector<ChosenHit> hits;
  std::vector<std::string> magnets;
  for (int row = 0; row < 10; ++row) {
    hits.push_back({row, site.address("/link/" + std::to_string(row) + "/")});
    magnets.push_back(magnet(std::to_string(row)));
  }
  run_on_worker([&] { resolve_chosen_hits(hits, LinkUse::copy); });
  EXPECT_EQ(site.most_at_once(), 4);
  std::vector<Text> expected;
  // The progress statuses run from "0/10" through "10/10", eleven texts, and the copied-count
  // status comes last.
  for (int finished = 0; finished <= 10; ++finished) {
    expected.push_back("正在解析 "_gbk + std::to_string(finished) + "/10");
  }
  expected.push_back("已复制 10 个磁力链接"_gbk);
  EXPECT_EQ(recorded_statuses(), expected);
  std::string lines;
  // The expected clipboard holds the links joined by line feeds in row order, with no trailing
  // line feed.
  for (const std::string& link : magnets) lines += (lines.empty() ? "" : "\n") + link;
  EXPECT_EQ(clipboard_text(), lines);
}

TEST_F(BatchResolution, NamesTheRowsThatGaveNoLinkAndKeepsTheOthersInRowOrder) {
  DetailSite site;
  struct Case {
    const char* name;
    LinkUse use;
    std::vector<std::pair<int, std::string>> hits;  // row and path
    std::string clipboard;
    std::vector<std::string> opened;
    const char* status;
  };
  // Rows are named 1-based in statuses, so rows 1 and 5 appear as 2 and 6. A "/gone/" path gets a
  // 404, which counts as no link, the same as a "/none/" page. When nothing is found, or the links
  // are opened, the clipboard keeps "before".
  const Case cases[] = {
      {"copy, two of four",
       LinkUse::copy,
       {{0, "/link/a/"}, {1, "/none/b/"}, {2, "/link/c/"}, {5, "/gone/d/"}},
       magnet("a") + "\n" + magnet("c"),
       {},
       "已复制 2 个磁力链接，第2、6行无链接"},
      {"copy, none of two",
       LinkUse::copy,
       {{3, "/none/e/"}, {4, "/gone/f/"}},
       "before",
       {},
       "第4、5行无链接"},
      {"open, one of two",
       LinkUse::open,
       {{6, "/link/g/"}, {8, "/none/h/"}},
       "before",
       {magnet("g")},
       "已打开 1 个磁力链接，第9行无链接"},
  };
  for (const Case& one : cases) {
    // Each case resets the clipboard and both recorders so that its checks see only its own run.
    QGuiApplication::clipboard()->setText("before");
    start_recording_statuses();
    start_recording_opened_urls();
    std::vector<ChosenHit> hits;
    for (const auto& [row, path] : one.hits) hits.push_back({row, site.address(path)});
    run_on_worker([&] { resolve_chosen_hits(hits, one.use); });
    EXPECT_EQ(clipboard_text(), one.clipboard) << one.name;
    EXPECT_EQ(recorded_opened_urls(), one.opened) << one.name;
    ASSERT_FALSE(recorded_statuses().empty()) << one.name;
    EXPECT_EQ(recorded_statuses().back(), utf8_to_gbk(one.status)) << one.name;
  }
}

// No link is lost: those the opener could not open go on the clipboard.
TEST_F(BatchResolution, LinksTheOpenerFailsToOpenGoOnTheClipboard) {
  DetailSite site;
  url_launcher = fail_on_links_named_fail;
  const std::vector<ChosenHit> hits = {{0, site.address("/link/fail1/")},
                                       {1, site.address("/link/ok/")},
                                       {2, site.address("/link/fail2/")}};
  run_on_worker([&] { resolve_chosen_hits(hits, LinkUse::open); });
  // The links that could not be opened go on the clipboard in row order, and the one that opened
  // does not.
  EXPECT_EQ(clipboard_text(), magnet("fail1") + "\n" + magnet("fail2"));
  EXPECT_EQ(recorded_statuses().back(), "已打开 1 个磁力链接，2 个未能打开，已复制到剪贴板"_gbk);
}

}  // namespace
