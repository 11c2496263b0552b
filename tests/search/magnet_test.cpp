/*
 * Tests resolve_magnet from start to end. It fetches one detail page, finds the link between the
 * markers and hands it to the opener, writing progress statuses that end in success or in the
 * reason for failure. The cases cover which pages yield a link, a hit on the running demo site,
 * and fetch failures that stop after the first status. They also cover a real opener script put
 * first on PATH, whose exit decides between success and copying the link to the clipboard. The
 * last case checks a resolution that keeps its starting address while the stored selection
 * changes. TearDown releases shared state between tests.
 */
#include "search/magnet.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/url_opener/url_opener.h"
#include "search/shared_state.h"
#include "tests/search/search_window.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_waits.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

const std::string opening = "BTUP在线观看</a>\r\n<a href=\"";
const std::string closing = "\">磁力链接</a>";
const std::string hash = "0123456789abcdef0123456789abcdef01234567";
const std::string magnet = "magnet:?xt=urn:btih:" + hash;

class MagnetResolution : public testing::Test {
 protected:
  void SetUp() override {
    open_search_window();
    start_recording_statuses();
    start_recording_opened_urls();
  }
  void TearDown() override {
    close_search_window();
    release_shared_state();
  }

  // A fetched page gives three progress statuses and then the given final one.
  static std::vector<Text> statuses(const char* last) {
    std::vector<Text> texts;
    for (const char* text : {"开始解析..", "开始解析...", "开始解析.", last}) {
      texts.push_back(utf8_to_gbk(text));
    }
    return texts;
  }
  static std::vector<Text> opened_statuses() { return statuses("解析完毕，已经打开磁力链接"); }
  static std::vector<Text> failed_statuses() { return statuses("解析失败，未找到磁力链接"); }
};

TEST_F(MagnetResolution, OpensTheLinkBetweenTheMarkersOrNothingAtAll) {
  struct Case {
    const char* name;
    std::string page;
    std::string opened;  // UTF-8; empty: nothing is opened
  };
  const Case cases[] = {
      {"the link alone", "<p><a href=\"/play\">" + opening + magnet + closing + "</p>", magnet},
      {"the first of two",
       opening + magnet + "&dn=first" + closing + "\n" + opening + magnet + "&dn=second" + closing,
       magnet + "&dn=first"},
      {"escapes decoded, the link's own included",
       opening + magnet + "&dn=%E6%AF%92%E6%88%98%20HD" + closing, magnet + "&dn=毒战 HD"},
      {"letters of the scheme in any case", opening + "MAGNET:?xt=urn:btih:" + hash + closing,
       "MAGNET:?xt=urn:btih:" + hash},
      {"a bare line feed between the anchors", "BTUP在线观看</a>\n<a href=\"" + magnet + closing,
       ""},
      {"closing tags in capitals", "BTUP在线观看</A>\r\n<A HREF=\"" + magnet + "\">磁力链接</A>",
       ""},
      {"no end marker", opening + magnet, ""},
      {"something else than a magnet link", opening + "javascript:alert(1)" + closing, ""},
      {"an address", opening + "http://127.0.0.1/" + closing, ""},
      {"an empty link", opening + closing, ""},
      {"magnet without its question mark", opening + "magnet:xt=urn:btih:" + hash + closing, ""},
  };
  for (const Case& one : cases) {
    LoopbackHttpServer server(answer_with(http_response(200, {}, one.page)));
    start_recording_statuses();
    start_recording_opened_urls();
    run_on_worker([&] { resolve_magnet(server.base_address() + "/d/1/"); });
    if (one.opened.empty()) {
      EXPECT_TRUE(recorded_opened_urls().empty()) << one.name;
      EXPECT_EQ(recorded_statuses(), failed_statuses()) << one.name;
    } else {
      EXPECT_EQ(recorded_opened_urls(), std::vector<std::string>{one.opened}) << one.name;
      EXPECT_EQ(recorded_statuses(), opened_statuses()) << one.name;
    }
    // Each resolution sends exactly one request, with no retry when the page has no link.
    EXPECT_EQ(server.requests().size(), 1u) << one.name;
  }
}

TEST_F(MagnetResolution, OpensTheMagnetLinkOfADemoSiteHit) {
  RunningSite site = start_site(0);
  ASSERT_GT(site.port, 0);
  std::string hit_hash = hit_info_hash("毒战", 1, 4);
  // The demo site serves the hit's detail page under /d/HASH/. Its dn is a fixed prefix followed
  // by the hash's first 8 characters.
  run_on_worker([&] { resolve_magnet(site_address(site) + "/d/" + hit_hash + "/"); });
  EXPECT_EQ(recorded_opened_urls(),
            std::vector<std::string>{"magnet:?xt=urn:btih:" + hit_hash + "&dn=演示资源-" +
                                     hit_hash.substr(0, 8)});
  EXPECT_EQ(recorded_statuses(), opened_statuses());
  stop_site(site);
}

TEST_F(MagnetResolution, ADetailPageThatCannotBeFetchedIsReportedWithItsReasonAndOpensNothing) {
  // Half of a detail page that holds a whole magnet link, then a broken connection.
  const std::string page = opening + magnet + closing + std::string(4096, ' ');
  LoopbackHttpServer cut_short([&](const RecordedRequest&, ServerConnection& connection) {
    // The announced length is the whole page, but only half is sent. The link and markers are far
    // shorter than the 4096 spaces of padding, so the half that is sent holds the whole link.
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                    "\r\n\r\n" + page.substr(0, page.size() / 2));
    connection.reset_after_reply();
  });
  // A whole link in the body of an error page is not the hit's link.
  LoopbackHttpServer not_found(answer_with(http_response(404, {}, opening + magnet + closing)));
  struct Case {
    const char* name;
    std::string address;
    const char* status;
  };
  const Case cases[] = {
      {"no link", "", "解析失败，站点地址无效"},
      {"no site", "http://127.0.0.1:" + std::to_string(refused_loopback_port()) + "/d/1/",
       "解析失败，无法连接 127.0.0.1"},
      {"a page cut short", cut_short.base_address() + "/d/1/", "解析失败，连接中断"},
      {"not found", not_found.base_address() + "/d/1/", "解析失败，站点返回错误（404）"},
  };
  for (const Case& one : cases) {
    start_recording_statuses();
    run_on_worker([&] { resolve_magnet(one.address); });
    EXPECT_TRUE(recorded_opened_urls().empty()) << one.name;
    // Only the first progress status appears before the failure, where a fetched page gives three.
    EXPECT_EQ(recorded_statuses(),
              (std::vector<Text>{utf8_to_gbk("开始解析.."), utf8_to_gbk(one.status)}))
        << one.name;
  }
}

// The desktop's opener, as a script put first on PATH in a folder of the test's own.
class OpenerOnPath : public MagnetResolution {
 protected:
  void SetUp() override {
    MagnetResolution::SetUp();
    // mkdtemp replaces the Xs with a unique suffix in place, so pattern then names the created
    // directory.
    char pattern[] = "/tmp/magnet_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    // PATH holds only this directory, so an opener is found only when put_opener wrote one.
    // TearDown restores saved_path.
    setenv("PATH", directory.c_str(), 1);
    // The real desktop launcher replaces the recorder, so the script's exit status decides the
    // outcome.
    url_launcher = launch_desktop_opener;
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    std::filesystem::remove_all(directory);
    MagnetResolution::TearDown();
  }

  // An opener that writes its argument down and then runs `rest`; none when `rest` is null.
  void put_opener(const char* rest) {
    std::filesystem::path opener = directory / "xdg-open";
    // The previous case's opener and record are removed so that the "no opener" case and opened()
    // start clean.
    std::filesystem::remove(opener);
    std::filesystem::remove(directory / "opened");
    if (rest == nullptr) return;
    // printf '%s' writes the first argument without adding a line feed, so opened() can compare it
    // with the link exactly.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (directory / "opened").string()
                          << "'\n"
                          << rest << "\n";
    // owner_all includes execute permission, which the script needs to run.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  }
  std::string opened() const {
    std::ifstream file(directory / "opened");
    // The stream fails when no record exists, so this returns an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::filesystem::path directory;
  // PATH is read when the fixture is built, before SetUp replaces it.
  std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
};

TEST_F(OpenerOnPath, TheStatusSaysWhatTheOpenerDidAndAFailedOneLeavesTheLinkOnTheClipboard) {
  LoopbackHttpServer server(answer_with(http_response(200, {}, opening + magnet + closing)));
  const std::string clipboard_before = "copied before";
  struct Case {
    const char* name;
    const char* opener;  // null: there is none
    const char* status;
    std::string clipboard;  // UTF-8
  };
  const Case cases[] = {
      {"an opener that ends with status 0", "exit 0", "解析完毕，已经打开磁力链接",
       clipboard_before},
      {"an opener that ends with status 3", "exit 3", "未能打开磁力链接，已复制到剪贴板", magnet},
      {"no opener", nullptr, "未能打开磁力链接，已复制到剪贴板", magnet},
      {"an opener still running after the wait", "exec /bin/sleep 5 >/dev/null 2>&1",
       "解析完毕，已交给默认程序打开", clipboard_before},
  };
  for (const Case& one : cases) {
    put_opener(one.opener);
    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboard_before));
    start_recording_statuses();
    run_on_worker([&] { resolve_magnet(server.base_address() + "/d/1/"); });
    EXPECT_EQ(recorded_statuses(), statuses(one.status)) << one.name;
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), one.clipboard) << one.name;
    // The script writes its record before running rest, so the link is recorded even when the
    // opener exits with 3.
    EXPECT_EQ(opened(), one.opener != nullptr ? magnet : "") << one.name;
  }
}

TEST_F(MagnetResolution, EachResolutionFetchesTheLinkItWasStartedWith) {
  // The site takes its time over the first request, while a later double-click stores another
  // link.
  LoopbackHttpServer server([](const RecordedRequest&, ServerConnection& connection) {
    connection.pause(std::chrono::milliseconds(300));
    connection.send(http_response(
        200, {}, "BTUP在线观看</a>\r\n<a href=\"magnet:?xt=urn:btih:" + hash + "\">磁力链接</a>"));
  });
  const Text first = server.base_address() + "/d/first/";
  store_selected_link(first);
  WindowWorker resolution("resolution", [first] { resolve_magnet(first); });
  // Window events are processed until the site sees a connection. The second link is then stored
  // while the first request is still paused.
  ASSERT_TRUE(dispatch_until([&] { return server.connection_count() > 0; }))
      << "the resolution never reached the site";
  store_selected_link(server.base_address() + "/d/second/");
  // Its last status is written after the link is opened, on the window's thread.
  ASSERT_TRUE(resolution.finished_within(std::chrono::seconds(20)));
  EXPECT_EQ(recorded_opened_urls().size(), 1u);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].request_line(), "GET /d/first/ HTTP/1.1");
  // The selection now holds the second link, yet the single request asked for the first.
  EXPECT_EQ(selected_link_copy(), server.base_address() + "/d/second/");
}

}  // namespace
