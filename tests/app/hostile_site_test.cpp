// The whole tool against sites that misbehave: each case serves one kind of broken or hostile
// answer for one of the three pages the tool fetches (the first result page, a page asked for by
// a paging button, a detail page) and well-formed pages for the others.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/http_service/http_client.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/tool_test_support.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Limits low enough for a test; a site that drips one byte a second stays within the receive
// time-out, so only the whole-request limit ends it.
constexpr auto request_time_limit = 4s;
constexpr auto receive_time_limit = 3s;
// The process may grow by no more than this while it deals with a hostile page, allocator
// overhead of the sanitized build included.
constexpr long memory_growth_limit_kib = 400 * 1024;

const std::string magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";

std::string hit(const std::string& link, const std::string& title) {
  return "<li><a href=\"" + link + "\">" + title + "</a></li>";
}

// A result page as the site writes it: every hit on a line of its own, followed by the next
// list item.
std::string result_page(const std::vector<std::string>& hits) {
  std::string page = "<html><body><ul>\n";
  for (const std::string& one : hits) page += one + "<li>\n";
  return page + "</ul></body></html>\n";
}

std::string detail_page(const std::string& link) {
  return "<html><body><a href=\"/play/\">BTUP在线观看</a>\r\n<a href=\"" + link +
         "\">磁力链接</a></body></html>";
}

Responder page_answer(std::string body) {
  return answer_with(http_response(200, {"Content-Type: text/html; charset=utf-8"}, body));
}

// The hostile answers.

Responder dripping_one_byte_a_second() {
  return [](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    while (connection.send("<") && connection.pause(1s)) {
    }
  };
}

// Half of `body` comes, then the connection breaks.
Responder reset_in_the_middle_of(std::string body) {
  return [body](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body.substr(0, body.size() / 2));
    connection.pause(200ms);
    connection.reset_after_reply();
  };
}

Responder endless_body() {
  return [](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
    std::string chunk = hit("/d/endless/", "无尽") + "<li>\n";
    while (chunk.size() < 64 * 1024) chunk += chunk;
    while (connection.send(chunk)) {
    }
  };
}

// One line of ten megabytes whose every anchor starts a hit and never ends it, between two
// well-formed hits.
std::string unfinished_anchors_page(const std::string& base) {
  std::string line;
  while (line.size() < 10u << 20) line += "<li><a href=\"/d/open/\">未完";
  return "<ul>\n" + hit(base + "/d/1/", "之前") + "<li>\n" + line + "\n" +
         hit(base + "/d/2/", "之后") + "<li>\n</ul>\n";
}

Responder redirecting_in_a_loop() {
  return [](const RecordedRequest& request, ServerConnection& connection) {
    std::string path = request.request_line().substr(4);
    path = path.substr(0, path.find(' '));
    std::string next =
        path.ends_with("/again/") ? path.substr(0, path.size() - 6) : path + "again/";
    connection.send(http_response(302, {"Location: " + next}, "moved"));
  };
}

enum class Target { first_page, paging, detail_page };

struct Outcome {
  std::vector<const char*> statuses;  // UTF-8, from the start of the action
  std::vector<ListedRow> rows;        // after the action; the GBK titles written as UTF-8
  std::vector<std::string> opened;
};

struct Case {
  std::string name;  // letters and digits only: it names the test
  Target target;
  // The hostile answer, made for the site's base address.
  std::function<Responder(const std::string& base)> hostile;
  std::function<Outcome(const std::string& base)> expected;
};

// The well-formed pages around the hostile one: a first page of two hits whose links lead to
// the detail pages, an empty second page, and detail pages holding a magnet link.
std::vector<std::string> first_page_hits(const std::string& base) {
  return {hit(base + "/d/1/", "第一个"), hit(base + "/d/2/", "第二个")};
}
std::vector<ListedRow> first_page_rows(const std::string& base) {
  return {{"第一个", base + "/d/1/"}, {"第二个", base + "/d/2/"}};
}

const char* const searching = "正在搜索“毒战”…";
const char* const searching_page_2 = "正在搜索“毒战”第（2）页…";

// What the tool shows when the hostile page could not be fetched: `search_status` after a
// search or paging, `resolution_status` after a double-click.
Outcome nothing_fetched(Target target, const std::string& base, const char* search_status,
                        const char* resolution_status) {
  switch (target) {
    case Target::first_page:
      return {{searching, search_status}, {}, {}};
    case Target::paging:
      return {{searching_page_2, search_status}, first_page_rows(base), {}};
    case Target::detail_page:
      return {{"开始解析..", resolution_status}, first_page_rows(base), {}};
  }
  return {};
}

std::function<Outcome(const std::string&)> fails(Target target, const char* search_status,
                                                 const char* resolution_status) {
  return [=](const std::string& base) {
    return nothing_fetched(target, base, search_status, resolution_status);
  };
}

// A detail page that came whole but holds no magnet link where the link belongs.
Outcome no_magnet_link(const std::string& base) {
  return {{"开始解析..", "开始解析...", "开始解析.", "解析失败，未找到磁力链接"},
          first_page_rows(base),
          {}};
}

std::function<Responder(const std::string&)> always(Responder responder) {
  return [responder](const std::string&) { return responder; };
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> list;
    for (Target target : {Target::first_page, Target::paging, Target::detail_page}) {
      list.push_back({"Drip", target, always(dripping_one_byte_a_second()),
                      fails(target, "获取失败，站点 127.0.0.1 响应超时",
                            "解析失败，站点 127.0.0.1 响应超时")});
      list.push_back({"ResetMidBody", target,
                      [target](const std::string& base) {
                        return reset_in_the_middle_of(
                            target == Target::detail_page
                                ? detail_page(magnet) + std::string(4096, ' ')
                                : result_page(first_page_hits(base)) + std::string(4096, ' '));
                      },
                      fails(target, "获取失败，连接中断", "解析失败，连接中断")});
      list.push_back({"EndlessBody", target, always(endless_body()),
                      fails(target, "获取失败，页面过大", "解析失败，页面过大")});
      list.push_back({"RedirectLoop", target, always(redirecting_in_a_loop()),
                      fails(target, "获取失败，站点跳转失败", "解析失败，站点跳转失败")});
    }

    // A page that arrives whole is listed, however little of it is usable.
    list.push_back(
        {"UnfinishedAnchorsLine", Target::first_page,
         [](const std::string& base) { return page_answer(unfinished_anchors_page(base)); },
         [](const std::string& base) {
           return Outcome{{searching, "获取完毕", "双击表项 立即解析磁力链接"},
                          {{"之前", base + "/d/1/"}, {"之后", base + "/d/2/"}},
                          {}};
         }});
    list.push_back(
        {"UnfinishedAnchorsLine", Target::paging,
         [](const std::string& base) { return page_answer(unfinished_anchors_page(base)); },
         [](const std::string& base) {
           std::vector<ListedRow> rows = first_page_rows(base);
           rows.push_back({"之前", base + "/d/1/"});
           rows.push_back({"之后", base + "/d/2/"});
           return Outcome{
               {searching_page_2, "双击表项 立即解析磁力链接", "现正为第（2）页"}, rows, {}};
         }});
    list.push_back(
        {"UnfinishedAnchorsLine", Target::detail_page,
         [](const std::string& base) { return page_answer(unfinished_anchors_page(base)); },
         no_magnet_link});

    // Bytes that are no UTF-8 become "?" and the rest of the page stays usable.
    list.push_back({"InvalidUtf8", Target::first_page,
                    [](const std::string& base) {
                      return page_answer(result_page(
                          {hit(base + "/d/1/", "坏\xff字"), hit(base + "/d/2/", "半\xe6\xaf个")}));
                    },
                    [](const std::string& base) {
                      return Outcome{{searching, "获取完毕", "双击表项 立即解析磁力链接"},
                                     {{"坏?字", base + "/d/1/"}, {"半?个", base + "/d/2/"}},
                                     {}};
                    }});
    list.push_back({"InvalidUtf8", Target::detail_page,
                    always(page_answer("\xc0\xaf\xff" + detail_page(magnet) + "\xed\xa0\x80")),
                    [](const std::string& base) {
                      return Outcome{
                          {"开始解析..", "开始解析...", "开始解析.", "解析完毕，已经打开磁力链接"},
                          first_page_rows(base),
                          {magnet}};
                    }});

    // The text of a page ends at its first NUL byte.
    list.push_back({"NulBytes", Target::first_page,
                    [](const std::string& base) {
                      std::vector<std::string> hits = first_page_hits(base);
                      hits.push_back(std::string("\0", 1) + hit(base + "/d/3/", "第三个"));
                      return page_answer(result_page(hits));
                    },
                    [](const std::string& base) {
                      return Outcome{{searching, "获取完毕", "双击表项 立即解析磁力链接"},
                                     first_page_rows(base),
                                     {}};
                    }});
    list.push_back({"NulBytes", Target::detail_page,
                    always(page_answer(std::string("<html>\0", 7) + detail_page(magnet))),
                    no_magnet_link});

    // Only a magnet link is handed to the opener.
    const std::pair<const char*, const char*> other_links[] = {
        {"FileAddress", "file:///etc/passwd"},
        {"FilePath", "/etc/passwd"},
        {"ScriptAddress", "javascript:alert(1)"},
        {"WebAddress", "http://127.0.0.1:1/evil.torrent"},
        {"MagnetAfterASpace", " magnet:?xt=urn:btih:00"},
        {"ShareAddress", "smb://host/share"},
    };
    for (const auto& [name, link] : other_links) {
      list.push_back(
          {name, Target::detail_page, always(page_answer(detail_page(link))), no_magnet_link});
    }
    return list;
  }();
  return all;
}

// Peak resident memory since the last reset, and the reset itself.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}
bool reset_peak_memory() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  clear_refs.flush();
  return clear_refs.good();
}

std::vector<Text> gbk_texts(const std::vector<const char*>& utf8_texts) {
  std::vector<Text> texts;
  for (const char* text : utf8_texts) texts.push_back(utf8_to_gbk(text));
  return texts;
}

std::vector<ListedRow> gbk_rows(const std::vector<ListedRow>& utf8_rows) {
  std::vector<ListedRow> rows;
  for (const auto& [title, link] : utf8_rows) rows.emplace_back(utf8_to_gbk(title), link);
  return rows;
}

// Keeps the window's events flowing until `done` holds; the longest gap between two turns of
// its thread is what a user would have seen as a frozen window.
struct Turns {
  bool done = false;
  Clock::duration longest_gap{};
};
Turns dispatch_timing_turns(const std::function<bool()>& done) {
  Turns turns;
  Clock::time_point last = Clock::now();
  turns.done = dispatch_until(
      [&] {
        Clock::time_point now = Clock::now();
        turns.longest_gap = std::max(turns.longest_gap, now - last);
        last = now;
        return done();
      },
      60s);
  return turns;
}

class HostileSite : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    saved_limits_ = http_transport_limits();
    HttpTransportLimits limits = saved_limits_;
    limits.request_timeout = request_time_limit;
    limits.receive_timeout = receive_time_limit;
    set_http_transport_limits(limits);
    start_recording_opened_urls();
    current_page = 0;
  }
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
    release_shared_state();
    set_http_transport_limits(saved_limits_);
  }

  HttpTransportLimits saved_limits_;
};

TEST_P(HostileSite, TheWindowKeepsAnsweringAndReportsWhatCame) {
  const Case& one = GetParam();
  Responder hostile;
  std::string base;
  auto page_of = [](const RecordedRequest& request) {
    std::string line = request.request_line();
    if (line.starts_with("GET /d/")) return Target::detail_page;
    return line.find("/2/") != std::string::npos ? Target::paging : Target::first_page;
  };
  LoopbackHttpServer site([&](const RecordedRequest& request, ServerConnection& connection) {
    Target page = page_of(request);
    if (page == one.target) return hostile(request, connection);
    if (page == Target::first_page) {
      return page_answer(result_page(first_page_hits(base)))(request, connection);
    }
    if (page == Target::paging) return page_answer(result_page({}))(request, connection);
    page_answer(detail_page(magnet))(request, connection);
  });
  base = site.base_address();
  hostile = one.hostile(base);
  point_search_site_at(base);
  Outcome expected = one.expected(base);

  long memory_before = status_kib("VmRSS");
  ASSERT_TRUE(reset_peak_memory());
  start_recording_statuses();
  create_main_window();

  if (one.target == Target::first_page) {
    Turns turns = dispatch_timing_turns(
        [&] { return recorded_statuses().size() == expected.statuses.size(); });
    EXPECT_TRUE(turns.done);
    EXPECT_LT(turns.longest_gap, 500ms);
  } else {
    ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 3; }));
    start_recording_statuses();
    if (one.target == Target::paging) {
      // The click returns once the page has come or failed and its second has passed; the window
      // answers all the while.
      EXPECT_LT(longest_unanswered_time(
                    [] { qobject_cast<QPushButton*>(control_object(append_button()))->click(); }),
                500ms);
    } else {
      auto* list = qobject_cast<QTableWidget*>(control_object(hit_list()));
      QPoint centre = list->visualRect(list->model()->index(0, 0)).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
      Turns turns = dispatch_timing_turns(
          [&] { return recorded_statuses().size() == expected.statuses.size(); });
      EXPECT_TRUE(turns.done);
      EXPECT_LT(turns.longest_gap, 500ms);
    }
  }

  EXPECT_EQ(recorded_statuses(), gbk_texts(expected.statuses));
  EXPECT_EQ(listed_rows(), gbk_rows(expected.rows));
  EXPECT_EQ(recorded_opened_urls(), expected.opened);
  EXPECT_LT(status_kib("VmHWM") - memory_before, memory_growth_limit_kib);
}

void PrintTo(const Case& one, std::ostream* out) {
  *out << one.name;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  static const char* const targets[] = {"FirstPage", "Paging", "DetailPage"};
  return info.param.name + "On" + targets[static_cast<int>(info.param.target)];
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSite, testing::ValuesIn(cases()), case_name);

}  // namespace
