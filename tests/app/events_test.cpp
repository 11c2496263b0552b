#include "app/events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/publisher.h"
#include "demo-site/site_content.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/http_service/http_client.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_site_window.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

using namespace std::chrono_literals;

const std::string du_zhan = "毒战";

Text gbk(const char* utf8) {
  return utf8_to_gbk(utf8);
}

std::vector<Text> gbk_texts(std::initializer_list<const char*> utf8_texts) {
  std::vector<Text> texts;
  for (const char* text : utf8_texts) texts.push_back(gbk(text));
  return texts;
}

const char* const listed = "双击表项 立即解析磁力链接";
const char* const running = "正在搜索“毒战”…";

// The status while page `page` of 毒战 is fetched (UTF-8).
std::string running_page(int page) {
  return "正在搜索“毒战”第（" + std::to_string(page) + "）页…";
}

// Whether the search shown by the status has come to an end.
bool search_ended() {
  const std::vector<Text> statuses = recorded_statuses();
  return !statuses.empty() && statuses.back() != gbk(running) && statuses.back() != gbk("获取完毕");
}

// The main window as the program opens it, with its own handlers, against a demo site that the
// test starts on a free port.
class WindowEvents : public DemoSiteWindowTest {
 protected:
  // Opens the window and waits for the first search, which it starts by itself, to end.
  void open_window_and_wait_for_first_page() {
    create_main_window();
    ASSERT_TRUE(dispatch_until(search_ended));
  }

  template <typename Widget>
  static Widget* control(const Text& name) {
    return qobject_cast<Widget*>(control_object(name));
  }
  static void click(const Text& button) { control<QPushButton>(button)->click(); }
  static void press(const Text& label) {
    QTest::mousePress(control<QLabel>(label), Qt::LeftButton);
  }
  static void double_click_row(int row) {
    auto* list = control<QTableWidget>(hit_list());
    QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
    // As the platform delivers it: a click, then the second press as a double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
  }
  // The magnet link that the detail page of hit `index` of the first page holds.
  static std::string magnet_of_first_page_hit(int index) {
    const std::string hash = hit_info_hash(du_zhan, 1, index);
    return "magnet:?xt=urn:btih:" + hash + "&dn=演示资源-" + hash.substr(0, 8);
  }
  static std::vector<ListedRow> pages(const std::string& address,
                                      std::initializer_list<int> numbers) {
    std::vector<ListedRow> rows;
    for (int number : numbers) {
      for (const ListedRow& row : demo_site_rows(du_zhan, number, address)) rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(WindowEvents, TheFirstPageOfTheDefaultKeywordIsListedWithoutAnyAction) {
  open_window_and_wait_for_first_page();
  EXPECT_EQ(listed_rows(), pages(address, {1}));
  EXPECT_EQ(recorded_statuses(), gbk_texts({running, "获取完毕", listed}));
  EXPECT_EQ(current_page, 1);
}

TEST_F(WindowEvents, PagingAppendsReplacesAndTheHintLabelDoesWhatAppendingDoes) {
  open_window_and_wait_for_first_page();

  click(append_button());
  EXPECT_EQ(listed_rows(), pages(address, {1, 2}));
  EXPECT_EQ(current_page, 2);
  EXPECT_EQ(control_text(status_label()), gbk("现正为第（2）页"));

  click(next_page_button());
  EXPECT_EQ(listed_rows(), pages(address, {3}));
  EXPECT_EQ(current_page, 3);

  press(hint_label());
  // Page 4 is past the last page of this keyword: nothing is added, the status says there is no
  // more, and it counts all the same.
  ASSERT_EQ(result_page_count(du_zhan), 3);
  EXPECT_EQ(listed_rows(), pages(address, {3}));
  EXPECT_EQ(current_page, 4);
  EXPECT_EQ(recorded_statuses(),
            gbk_texts({running, "获取完毕", listed, running_page(2).c_str(), listed,
                       "现正为第（2）页", running_page(3).c_str(), listed, "现正为第（3）页",
                       running_page(4).c_str(), "没有更多结果"}));

  // A new search starts again at page 1.
  click(search_button());
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 14; }));
  EXPECT_EQ(current_page, 1);
  EXPECT_EQ(listed_rows(), pages(address, {1}));
}

TEST_F(WindowEvents, APagingClickInsideAnotherPagesWaitSupersedesIt) {
  open_window_and_wait_for_first_page();
  start_recording_statuses();
  // While page 2 waits its second, page 3 is asked for and listed in place of everything; page
  // 2's indicator never comes.
  QTimer::singleShot(300, [] { click(next_page_button()); });
  click(append_button());
  EXPECT_EQ(listed_rows(), pages(address, {3}));
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(recorded_statuses(), gbk_texts({running_page(2).c_str(), listed,
                                            running_page(3).c_str(), listed, "现正为第（3）页"}));
}

TEST_F(WindowEvents, APagingClickWhileAPageIsFetchedDropsThatPage) {
  // Page 2 is held back until the client leaves; every other page holds one hit named after its
  // number.
  std::atomic<bool> page_2_left = false;
  LoopbackHttpServer slow_page_2([&](const RecordedRequest& request, ServerConnection& connection) {
    std::string target = request.request_line();
    target = target.substr(0, target.rfind(' '));
    const std::string number = target.substr(target.rfind('/', target.size() - 2) + 1, 1);
    if (number == "2") {
      page_2_left = connection.closed_by_peer_within(10s);
      return;
    }
    connection.send(http_response(
        200, {}, "<li><a href=\"/d/" + number + "/\">page " + number + "</a></li><li>\n"));
  });
  point_search_site_at(slow_page_2.base_address());
  open_window_and_wait_for_first_page();
  start_recording_statuses();

  // Page 3 is asked for while page 2 is still on its way: page 2's transfer is stopped, and only
  // page 3 is listed.
  QTimer::singleShot(300, [] { click(next_page_button()); });
  click(append_button());
  EXPECT_EQ(listed_rows(), (std::vector<ListedRow>{{"page 3", "/d/3/"}}));
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(recorded_statuses(), gbk_texts({running_page(2).c_str(), running_page(3).c_str(),
                                            listed, "现正为第（3）页"}));
  EXPECT_TRUE(page_2_left);
}

TEST_F(WindowEvents, AFailedPageInsideAnotherPagesWaitHasTheLastWord) {
  // A site whose page 3 cannot be fetched; every other page holds one hit.
  LoopbackHttpServer site_without_page_3(
      [](const RecordedRequest& request, ServerConnection& connection) {
        if (request.request_line().find("/3/ ") != std::string::npos) {
          connection.reset_after_reply();
          return;
        }
        connection.send(http_response(200, {}, "<li><a href=\"/d/1/\">hit</a></li><li>\n"));
      });
  point_search_site_at(site_without_page_3.base_address());
  open_window_and_wait_for_first_page();
  start_recording_statuses();
  QTimer::singleShot(300, [] { click(next_page_button()); });
  click(append_button());
  EXPECT_EQ(recorded_statuses(), gbk_texts({running_page(2).c_str(), listed,
                                            running_page(3).c_str(), "获取失败，连接中断"}));
  EXPECT_TRUE(listed_rows().empty());
  EXPECT_EQ(current_page, 3);
}

// At the window, the way a user does it: a search whose page the site holds back and then
// fails, and a second search, for another keyword, that the site answers at once.
TEST_F(WindowEvents, TheLatestSearchWinsAndTheEarlierOnesConnectionIsClosedAtOnce) {
  using Clock = std::chrono::steady_clock;
  std::mutex guard;
  std::optional<Clock::time_point> held_back_left;
  const std::string links_to = address;
  LoopbackHttpServer site([&, links_to](const RecordedRequest& request,
                                        ServerConnection& connection) {
    const std::string line = request.request_line();
    const std::size_t target_start = line.find(' ') + 1;
    const std::string target = line.substr(target_start, line.rfind(' ') - target_start);
    if (target.starts_with("/s/%E6%BB%B4%E6%BC%8F/")) {  // 滴漏
      // Held back for two seconds, then the connection breaks, unless the client left first.
      if (connection.closed_by_peer_within(2s)) {
        std::lock_guard lock(guard);
        held_back_left = Clock::now();
      } else {
        connection.reset_after_reply();
      }
      return;
    }
    const SitePage page = site_page(target, links_to);
    connection.send(http_response(page.status, {"Content-Type: " + page.content_type}, page.body));
  });
  point_search_site_at(site.base_address());
  open_window_and_wait_for_first_page();

  set_control_text(keyword_box(), gbk("滴漏"));
  click(search_button());
  ASSERT_TRUE(dispatch_until([&] { return site.requests().size() == 2; }));
  EXPECT_TRUE(listed_rows().empty()) << "the rows of the keyword left behind are still offered";
  EXPECT_EQ(control_text(status_label()), gbk("正在搜索“滴漏”…"));

  set_control_text(keyword_box(), gbk("1080P"));
  start_recording_statuses();
  const Clock::time_point second_search = Clock::now();
  click(search_button());
  ASSERT_TRUE(dispatch_until(search_ended));
  // Past the moment the held-back page fails.
  dispatch_until([] { return false; }, 2500ms);

  const std::vector<ListedRow> second_rows = demo_site_rows("1080P", 1, address);
  ASSERT_FALSE(second_rows.empty());
  EXPECT_EQ(listed_rows(), second_rows);
  EXPECT_EQ(recorded_statuses(), gbk_texts({"正在搜索“1080P”…", "获取完毕", listed}));
  EXPECT_EQ(current_page, 1);
  std::lock_guard lock(guard);
  ASSERT_TRUE(held_back_left.has_value()) << "the first search's connection was left open";
  EXPECT_LT(*held_back_left - second_search, 1s);
}

// The demo site's dripping keyword, whose result pages send a byte a second until the request's
// time limit, lowered here, ends them.
class DrippingPage : public WindowEvents {
 protected:
  void SetUp() override {
    WindowEvents::SetUp();
    saved_limits = http_transport_limits();
    HttpTransportLimits lowered = saved_limits;
    lowered.receive_timeout = 2s;
    lowered.request_timeout = 3s;
    set_http_transport_limits(lowered);
  }
  void TearDown() override {
    WindowEvents::TearDown();
    set_http_transport_limits(saved_limits);
  }

  void ask_for_the_dripping_keyword() {
    open_window_and_wait_for_first_page();
    set_control_text(keyword_box(), gbk("滴漏"));
    start_recording_statuses();
  }

  HttpTransportLimits saved_limits;
};

TEST_F(DrippingPage, APagingClickLeavesTheWindowAnsweringWhileThePageComes) {
  ask_for_the_dripping_keyword();
  const std::chrono::milliseconds unanswered =
      longest_unanswered_time([] { click(append_button()); });
  RecordProperty("longest_unanswered_ms", static_cast<int>(unanswered.count()));
  EXPECT_LT(unanswered, 500ms);
  EXPECT_EQ(recorded_statuses(),
            gbk_texts({"正在搜索“滴漏”第（2）页…", "获取失败，站点 127.0.0.1 响应超时"}));
  EXPECT_EQ(listed_rows(), pages(address, {1}));
  EXPECT_EQ(current_page, 2);
}

TEST_F(DrippingPage, EscWhileThePageComesClosesTheWindowAndEndsTheClick) {
  ask_for_the_dripping_keyword();
  QWidget* window = main_window_widget();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  std::chrono::steady_clock::time_point escape_pressed;
  std::vector<Text> statuses_when_pressed = gbk_texts({"Esc never pressed"});
  QTimer::singleShot(500, [&] {
    statuses_when_pressed = recorded_statuses();
    escape_pressed = std::chrono::steady_clock::now();
    QTest::keyClick(control<QPushButton>(append_button()), Qt::Key_Escape);
  });
  click(append_button());
  const auto click_ended = std::chrono::steady_clock::now();
  // Esc was taken while the page was still coming, and nothing was written after it.
  EXPECT_EQ(statuses_when_pressed, gbk_texts({"正在搜索“滴漏”第（2）页…"}));
  EXPECT_EQ(recorded_statuses(), statuses_when_pressed);
  EXPECT_EQ(main_window_widget(), nullptr);
  EXPECT_LT(click_ended - escape_pressed, 1s);
}

TEST_F(WindowEvents, ADoubleClickOpensTheMagnetLinkOfTheSelectedRow) {
  open_window_and_wait_for_first_page();
  double_click_row(5);
  ASSERT_TRUE(dispatch_until([] { return recorded_opened_urls().size() == 1; }));
  EXPECT_EQ(recorded_opened_urls()[0], magnet_of_first_page_hit(5));
  EXPECT_EQ(selected_link_copy(), address + "/d/" + hit_info_hash(du_zhan, 1, 5) + "/");
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 7; }));
  EXPECT_EQ(recorded_statuses().back(), gbk("解析完毕，已经打开磁力链接"));
}

TEST_F(WindowEvents, EachOfTwoQuickDoubleClicksResolvesItsOwnRow) {
  open_window_and_wait_for_first_page();
  // The second double-click comes before the first resolution can have fetched anything.
  double_click_row(1);
  double_click_row(3);
  ASSERT_TRUE(dispatch_until([] { return recorded_opened_urls().size() == 2; }));
  std::vector<std::string> opened = recorded_opened_urls();
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> expected = {magnet_of_first_page_hit(1), magnet_of_first_page_hit(3)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
  EXPECT_EQ(selected_link_copy(), address + "/d/" + hit_info_hash(du_zhan, 1, 3) + "/");
  // The first page's three statuses, then four of each resolution.
  EXPECT_TRUE(dispatch_until([] { return recorded_statuses().size() == 11; }));
}

TEST_F(WindowEvents, ADoubleClickWithoutASelectedRowDoesNothing) {
  open_window_and_wait_for_first_page();
  const ListedRow hit = listed_rows().at(5);
  store_selected_link("kept"_gbk);
  // Below the last row: nothing is selected.
  auto* list = control<QTableWidget>(hit_list());
  list->clearSelection();
  list->setCurrentIndex(QModelIndex());
  delete_all_rows(hit_list());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(selected_row(hit_list()), -1);
  EXPECT_EQ(selected_link_copy(), "kept"_gbk);

  // A resolution started by that click, with its head start, would write its statuses among
  // those of a hit double-clicked next, whose resolution the window runs to its end.
  const int row = add_row(hit_list());
  set_cell_text(hit_list(), row, 0, hit.first);
  set_cell_text(hit_list(), row, 1, hit.second);
  double_click_row(row);
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() >= 7; }));
  EXPECT_EQ(recorded_statuses(),
            gbk_texts({running, "获取完毕", listed, "开始解析..", "开始解析...", "开始解析.",
                       "解析完毕，已经打开磁力链接"}));
  EXPECT_EQ(recorded_opened_urls(), std::vector<std::string>{magnet_of_first_page_hit(5)});
}

TEST_F(WindowEvents, ARowWithoutALinkResolvesToNothing) {
  open_window_and_wait_for_first_page();
  set_cell_text(hit_list(), 2, 1, Text());
  double_click_row(2);
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 5; }));
  EXPECT_EQ(selected_link_copy(), Text());
  EXPECT_EQ(recorded_statuses().back(), gbk("解析失败，站点地址无效"));
  EXPECT_TRUE(recorded_opened_urls().empty());
}

// An opener that holds on until the test lets it go, as a slow desktop opener would.
struct HeldOpener {
  std::mutex mutex;
  std::condition_variable changed;
  std::string handed;
  bool let_go = false;
  bool held_to_its_limit = false;
};
HeldOpener& held_opener() {
  static HeldOpener& opener = *new HeldOpener;
  return opener;
}
OpenOutcome hold_opener(const std::string& utf8_text) {
  HeldOpener& opener = held_opener();
  std::unique_lock lock(opener.mutex);
  opener.handed = utf8_text;
  opener.held_to_its_limit = !opener.changed.wait_for(lock, 10s, [&] { return opener.let_go; });
  return OpenOutcome::opened;
}

TEST_F(WindowEvents, TheAdvertLabelOpensThePublishersAddressWithoutWaitingForTheOpener) {
  open_window_and_wait_for_first_page();
  url_launcher = hold_opener;
  press(advert_label());
  {
    std::lock_guard lock(held_opener().mutex);
    held_opener().let_go = true;
  }
  held_opener().changed.notify_all();
  ASSERT_TRUE(dispatch_until([] {
    std::lock_guard lock(held_opener().mutex);
    return !held_opener().handed.empty();
  }));
  std::lock_guard lock(held_opener().mutex);
  EXPECT_EQ(held_opener().handed, gbk_to_utf8(publisher_address));
  EXPECT_FALSE(held_opener().held_to_its_limit) << "the label's press waited for the opener";
}

TEST_F(WindowEvents, TheClockColoursTheAdvertLabelTheSameWayInEveryRun) {
  // The colours come from the window's random source, which lives as long as the process: only a
  // process whose clock has not yet ticked shows the sequence from its start.
  if (!in_fresh_process()) {
    expect_passes_in_fresh_process(60s);
    return;
  }
  create_main_window();
  auto* label = control<QLabel>(advert_label());
  std::vector<QColor> colours;
  dispatch_until(
      [&] {
        QColor colour = label->palette().color(QPalette::WindowText);
        if (colours.empty() || colours.back() != colour) colours.push_back(colour);
        return colours.size() == 4;
      },
      10s);
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[0], QColor(0, 0, 0));
  EXPECT_EQ(colours[1], QColor(41, 35, 190));
  EXPECT_EQ(colours[2], QColor(132, 225, 108));
  EXPECT_EQ(colours[3], QColor(214, 174, 82));
}

TEST_F(WindowEvents, WithTheSiteStoppedEverySearchSaysItFailed) {
  stop_site(site);
  point_search_site_at("http://127.0.0.1:" + std::to_string(refused_loopback_port()));
  open_window_and_wait_for_first_page();
  click(next_page_button());
  EXPECT_TRUE(listed_rows().empty());
  EXPECT_EQ(current_page, 2);
  const char* const cannot_connect = "获取失败，无法连接 127.0.0.1";
  EXPECT_EQ(recorded_statuses(),
            gbk_texts({running, cannot_connect, running_page(2).c_str(), cannot_connect}));
}

TEST_F(WindowEvents, HostilePagesLeaveTheWindowResponding) {
  HttpTransportLimits saved = http_transport_limits();
  HttpTransportLimits lowered = saved;
  lowered.receive_timeout = 1s;
  lowered.request_timeout = 4s;
  lowered.max_body_bytes = 4 << 20;
  set_http_transport_limits(lowered);

  // One line of two megabytes where every anchor starts a hit that never ends.
  std::string pathological_line;
  while (pathological_line.size() < (2u << 20)) pathological_line += "<a href=\"a\">b</a></li>";
  struct Case {
    const char* name;
    Responder responder;
  };
  const Case cases[] = {
      {"an endless body",
       [](const RecordedRequest&, ServerConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
         std::string chunk(65535, 'x');
         chunk += '\n';
         while (connection.send(chunk)) {
         }
       }},
      {"no answer at all",
       [](const RecordedRequest&, ServerConnection& connection) {
         while (connection.pause(100ms)) {
         }
       }},
      {"a pathological line", answer_with(http_response(200, {}, pathological_line))},
  };
  for (const Case& one : cases) {
    LoopbackHttpServer server(one.responder);
    point_search_site_at(server.base_address());
    start_recording_statuses();
    create_main_window();
    auto last_turn = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest_turn{};
    bool ended = dispatch_until(
        [&] {
          auto now = std::chrono::steady_clock::now();
          longest_turn = std::max(longest_turn, now - last_turn);
          last_turn = now;
          return search_ended();
        },
        60s);
    EXPECT_TRUE(ended) << one.name;
    // The window's thread kept turning while the worker dealt with the page.
    EXPECT_LT(longest_turn, 500ms) << one.name;
    main_window_widget()->close();
  }
  set_http_transport_limits(saved);
}

}  // namespace
