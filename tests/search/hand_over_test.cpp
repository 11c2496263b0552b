/*
 * Tests handing a resolved magnet link to a configured download client instead of the desktop
 * opener. resolve serves one detail page from a loopback server, sets the client, and runs
 * resolve_magnet. The checks then read the statuses, the clipboard, the opened URLs and the
 * downloads an aria2 daemon holds. A link the client takes leaves the clipboard and opener
 * untouched. Each refusal puts the link on the clipboard, and the last status names the reason and
 * the client. TearDown clears the client setting and shared state so that later tests do not
 * inherit them.
 */
#include "search/hand_over.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "search/magnet.h"
#include "search/shared_state.h"
#include "tests/search/search_window.h"
#include "tests/support/download_daemons.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_waits.h"
#include "text/code_pages.h"

namespace {

using namespace std::chrono_literals;

const std::string hash = "feed0123456789abcdef0123456789abcdef0123";
// The dn value keeps its percent escapes; the clipboard checks below expect this exact text.
const std::string magnet = "magnet:?xt=urn:btih:" + hash + "&dn=%E6%AF%92%E6%88%98";
const std::string clipboard_before = "copied before";

std::string detail_page(const std::string& link) {
  return "BTUP在线观看</a>\r\n<a href=\"" + link + "\">磁力链接</a>";
}

class HandOver : public testing::Test {
 protected:
  void SetUp() override {
    open_search_window();
    start_recording_statuses();
    start_recording_opened_urls();
    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboard_before));
  }
  void TearDown() override {
    set_download_client(std::nullopt);
    close_search_window();
    release_shared_state();
  }

  // Resolves a detail page that holds `link` with the client chosen as `client`.
  static void resolve(const ClientSettings& client, const std::string& link) {
    LoopbackHttpServer site(answer_with(http_response(200, {}, detail_page(link))));
    set_download_client(client);
    start_recording_statuses();
    run_on_worker([&] { resolve_magnet(site.base_address() + "/d/1/"); });
  }

  static std::vector<Text> statuses(const char* last) {
    std::vector<Text> texts;
    // The three progress texts come in the order the resolution shows them, before the final
    // status.
    for (const char* text : {"开始解析..", "开始解析...", "开始解析.", last}) {
      texts.push_back(utf8_to_gbk(text));
    }
    return texts;
  }

  static std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
};

TEST_F(HandOver, ALinkAria2AcceptedIsHeldThereAndTheStatusNamesTheClient) {
  std::unique_ptr<RunningDaemon> aria2 = start_aria2("resolution-secret");
  // An empty failure text means the daemon started. Without it the checks against the daemon would
  // mean nothing.
  ASSERT_EQ(aria2->failure, "");
  resolve({.kind = WebClient::aria2, .address = aria2->address, .token = aria2->token}, magnet);
  EXPECT_EQ(recorded_statuses(), statuses("已发送到下载工具（aria2）"));
  EXPECT_EQ(clipboard(), clipboard_before);
  EXPECT_TRUE(recorded_opened_urls().empty());
  std::string held = aria2_downloads(*aria2);
  EXPECT_NE(held.find(hash), std::string::npos) << held;
}

TEST_F(HandOver, ALinkTheClientDidNotTakeGoesOnTheClipboardAndTheStatusSaysWhy) {
  std::unique_ptr<RunningDaemon> aria2 = start_aria2("resolution-secret");
  ASSERT_EQ(aria2->failure, "");
  // A second daemon is started only for its address and then stopped, which leaves an address
  // where nothing answers.
  std::unique_ptr<RunningDaemon> stopped = start_aria2("resolution-secret");
  ASSERT_EQ(stopped->failure, "");
  const std::string stopped_address = stopped->address;
  stopped.reset();
  // Accepts the connection but stays silent for far longer than the 500 ms request timeout the
  // Transmission case sets.
  LoopbackHttpServer silent(
      [](const RecordedRequest&, ServerConnection& connection) { connection.pause(30s); });
  // This is not a valid hash, so the daemon refuses the link even though the login succeeds.
  const std::string refused_link = "magnet:?xt=urn:btih:not-a-hash";
  struct Case {
    const char* name;
    ClientSettings client;
    std::string link;
    const char* status;
  };
  const Case cases[] = {
      {"a daemon that was stopped",
       {.kind = WebClient::aria2, .address = stopped_address, .token = aria2->token},
       magnet,
       "下载工具未运行（aria2），已复制到剪贴板"},
      {"a wrong secret",
       {.kind = WebClient::aria2, .address = aria2->address, .token = "wrong"},
       magnet,
       "下载工具拒绝登录（aria2），已复制到剪贴板"},
      {"a link the client refuses",
       {.kind = WebClient::aria2, .address = aria2->address, .token = aria2->token},
       refused_link,
       "下载工具返回错误（aria2），已复制到剪贴板"},
      {"a client that never answers",
       {.kind = WebClient::transmission,
        .address = silent.base_address() + "/transmission/rpc",
        .request_timeout = 500ms},
       magnet,
       "下载工具没有应答（Transmission），已复制到剪贴板"},
  };
  for (const Case& one : cases) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboard_before));
    resolve(one.client, one.link);
    EXPECT_EQ(recorded_statuses(), statuses(one.status)) << one.name;
    // The link as the page writes it, its escapes kept.
    EXPECT_EQ(clipboard(), one.link) << one.name;
    EXPECT_TRUE(recorded_opened_urls().empty()) << one.name;
  }
  std::string held = aria2_downloads(*aria2);
  // None of the failing cases may have placed the hash in the running daemon; the wrong-secret
  // case in particular must not have reached it.
  EXPECT_EQ(held.find(hash), std::string::npos) << held;
}

}  // namespace
