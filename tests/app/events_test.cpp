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

// The main window as the program opens it, with its own handlers, against a demo site that the
// test starts on a free port.
class WindowEvents : public DemoSiteWindowTest {
 protected:
  // Opens the window and waits for the first search, which it starts by itself, to end.
  void open_window_and_wait_for_first_page() {
    create_main_window();
    ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 2; }));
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
    return magnet_link_for(hit_info_hash(du_zhan, 1, index));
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
  EXPECT_EQ(recorded_statuses(), gbk_texts({"获取完毕", listed}));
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
  // Page 4 is past the last page of this keyword: nothing is added, and it counts all the same.
  ASSERT_EQ(result_page_count(du_zhan), 3);
  EXPECT_EQ(listed_rows(), pages(address, {3}));
  EXPECT_EQ(current_page, 4);
  EXPECT_EQ(recorded_statuses(), gbk_texts({"获取完毕", listed, listed, "现正为第（2）页", listed,
                                            "现正为第（3）页", listed, "现正为第（4）页"}));

  // A new search starts again at page 1.
  click(search_button());
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 10; }));
  EXPECT_EQ(current_page, 1);
  EXPECT_EQ(listed_rows(), pages(address, {1}));
}

TEST_F(WindowEvents, APagingClickInsideAnotherPagesWaitCompletesFirst) {
  open_window_and_wait_for_first_page();
  // While page 2 waits its second, page 3 is asked for and listed in place of everything.
  QTimer::singleShot(300, [] { click(next_page_button()); });
  click(append_button());
  EXPECT_EQ(listed_rows(), pages(address, {3}));
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(recorded_statuses(),
            gbk_texts({"获取完毕", listed, listed, listed, "现正为第（3）页", "现正为第（3）页"}));
}

TEST_F(WindowEvents, APagingClickWhileAPageIsFetchedRunsToItsEndFirst) {
  // Page 2 takes its time; every page holds one hit named after its number.
  LoopbackHttpServer slow_page_2([](const RecordedRequest& request, ServerConnection& connection) {
    std::string target = request.request_line();
    target = target.substr(0, target.rfind(' '));
    const std::string number = target.substr(target.rfind('/', target.size() - 2) + 1, 1);
    if (number == "2") connection.pause(1s);
    connection.send(http_response(
        200, {}, "<li><a href=\"/d/" + number + "/\">page " + number + "</a></li><li>\n"));
  });
  point_search_site_at(slow_page_2.base_address());
  open_window_and_wait_for_first_page();
  start_recording_statuses();

  // Page 3 is asked for while page 2 is still on its way: it replaces the list and waits its
  // second, then page 2 is added after it.
  QTimer::singleShot(300, [] { click(next_page_button()); });
  click(append_button());
  EXPECT_EQ(listed_rows(), (std::vector<ListedRow>{{"page 3", "/d/3/"}, {"page 2", "/d/2/"}}));
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(recorded_statuses(), gbk_texts({listed, "现正为第（3）页", listed, "现正为第（3）页"}));
}

TEST_F(WindowEvents, ThePageIndicatorNamesOnlyAPageThatCame) {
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

  struct Case {
    const char* name;
    int last_page;      // before the clicks
    const Text& outer;  // the button clicked first
    const Text& inner;  // the button clicked inside the first page's wait
    std::vector<Text> statuses;
  };
  const Case cases[] = {
      {"a failed page inside a fetched page's wait", 1, append_button(), next_page_button(),
       gbk_texts({listed, "获取失败，请稍后重试"})},
      {"a fetched page inside a failed page's wait", 2, next_page_button(), append_button(),
       gbk_texts({"获取失败，请稍后重试", listed, "现正为第（4）页"})},
  };
  for (const Case& one : cases) {
    current_page = one.last_page;
    start_recording_statuses();
    QTimer::singleShot(300, [&] { click(one.inner); });
    click(one.outer);
    EXPECT_EQ(recorded_statuses(), one.statuses) << one.name;
    EXPECT_EQ(current_page, one.last_page + 2) << one.name;
  }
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
  EXPECT_EQ(recorded_statuses(), gbk_texts({"获取失败，请稍后重试"}));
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
  EXPECT_TRUE(statuses_when_pressed.empty());
  EXPECT_TRUE(recorded_statuses().empty());
  EXPECT_EQ(main_window_widget(), nullptr);
  EXPECT_LT(click_ended - escape_pressed, 1s);
}

TEST_F(WindowEvents, TwoQuickSearchesRunAtTheSameTime) {
  open_window_and_wait_for_first_page();
  click(append_button());
  ASSERT_EQ(current_page, 2);

  // The site holds each request until the other one has come too; searches that ran one after
  // the other would each wait out the hold alone.
  struct Holds {
    std::mutex guard;
    std::condition_variable arrived;
    int requests = 0;
    int met_the_other = 0;
  } holds;
  const std::string links_to = address;
  LoopbackHttpServer holding_site([&holds, links_to](const RecordedRequest& request,
                                                     ServerConnection& connection) {
    {
      std::unique_lock lock(holds.guard);
      ++holds.requests;
      holds.arrived.notify_all();
      if (holds.arrived.wait_for(lock, 10s, [&] { return holds.requests >= 2; })) {
        ++holds.met_the_other;
      }
    }
    const std::string line = request.request_line();
    const std::size_t target_start = line.find(' ') + 1;
    const SitePage page =
        site_page(line.substr(target_start, line.rfind(' ') - target_start), links_to);
    connection.send(http_response(page.status, {"Content-Type: " + page.content_type}, page.body));
  });
  point_search_site_at(holding_site.base_address());
  click(search_button());
  click(search_button());
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 8; }));
  EXPECT_EQ(holding_site.requests().size(), 2u);
  EXPECT_EQ(holds.met_the_other, 2) << "the second search began only after the first had ended";
  EXPECT_EQ(current_page, 1);
  // Each search empties the list and lists page 1; the two may interleave their rows.
  std::vector<ListedRow> rows = listed_rows();
  std::vector<ListedRow> page_one = pages(address, {1});
  EXPECT_GE(rows.size(), page_one.size());
  EXPECT_LE(rows.size(), 2 * page_one.size());
  for (const ListedRow& row : rows) {
    EXPECT_NE(std::find(page_one.begin(), page_one.end(), row), page_one.end()) << row.second;
  }
}

TEST_F(WindowEvents, ADoubleClickOpensTheMagnetLinkOfTheSelectedRow) {
  open_window_and_wait_for_first_page();
  double_click_row(5);
  ASSERT_TRUE(dispatch_until([] { return recorded_opened_urls().size() == 1; }));
  EXPECT_EQ(recorded_opened_urls()[0], magnet_of_first_page_hit(5));
  EXPECT_EQ(selected_link_copy(), address + "/d/" + hit_info_hash(du_zhan, 1, 5) + "/");
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 6; }));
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
  // The first page's two statuses, then four of each resolution.
  EXPECT_TRUE(dispatch_until([] { return recorded_statuses().size() == 10; }));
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
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() >= 6; }));
  EXPECT_EQ(recorded_statuses(), gbk_texts({"获取完毕", listed, "开始解析..", "开始解析...",
                                            "开始解析.", "解析完毕，已经打开磁力链接"}));
  EXPECT_EQ(recorded_opened_urls(), std::vector<std::string>{magnet_of_first_page_hit(5)});
}

TEST_F(WindowEvents, ARowWithoutALinkResolvesToNothing) {
  open_window_and_wait_for_first_page();
  set_cell_text(hit_list(), 2, 1, Text());
  double_click_row(2);
  ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 4; }));
  EXPECT_EQ(selected_link_copy(), Text());
  EXPECT_EQ(recorded_statuses().back(), gbk("获取失败，请稍后重试"));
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
  EXPECT_EQ(recorded_statuses(),
            gbk_texts({"获取失败", "获取失败，请稍后重试", "获取失败，请稍后重试"}));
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
          return recorded_statuses().size() == 2;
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
