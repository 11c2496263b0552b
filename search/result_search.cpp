#include "search/result_search.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "search/control_names.h"
#include "search/failure_status.h"
#include "search/result_page.h"
#include "search/shared_state.h"
#include "search/site_base.h"
#include "text/gbk_literal.h"
#include "text/url_coding.h"
#include "web/http_request.h"

namespace {

// A worker lists this many rows in one step on the window's thread; between steps the window
// handles its events, so a page of many hits does not freeze it.
constexpr std::size_t rows_per_step = 200;

// A result page as the list shows it: its hits, or why it gave none that count.
struct FetchedPage {
  std::optional<Text> failure;
  std::vector<Hit> hits;
};

FetchedPage fetch_result_page(const Text& address, const SearchTurn& turn) {
  FetchedPage page;
  FetchOutcome outcome = fetch_with_reason(address, turn.superseded);
  page.failure = fetch_failure_reason(outcome, address);
  if (!page.failure) page.hits = hits_in_page(url_decode(outcome.text, true));
  return page;
}

Text address_of_page(const std::string& keyword, int page_number) {
  return result_page_address(search_site_base(), keyword, page_number);
}

// While a search runs. It repeats the keyword as typed, which GBK may not hold, so it is
// written in UTF-8.
std::string running_status(const std::string& keyword, int page_number) {
  std::string status = "正在搜索“" + keyword + "”";
  if (page_number != 1) status += "第（" + std::to_string(page_number) + "）页";
  return status + "…";
}

const Text& empty_keyword_status() {
  return "请输入关键词后再搜索"_gbk;
}

const Text& listed_status() {
  return "双击表项 立即解析磁力链接"_gbk;
}

Text failure_status(const Text& reason) {
  return "获取失败，"_gbk + reason;
}

void show_if_newest(const SearchTurn& turn, const Text& status) {
  write_if_newest_search(turn, [&] { set_control_text(status_label(), status); });
}

// Adds a row per hit after the rows already listed, one step of rows at a time; stops once a
// newer search has started. Answers whether every hit was listed.
bool list_hits(const SearchTurn& turn, const std::vector<Hit>& hits) {
  for (std::size_t first = 0; first < hits.size(); first += rows_per_step) {
    const std::size_t end = std::min(hits.size(), first + rows_per_step);
    const bool listed = write_if_newest_search(turn, [&] {
      for (std::size_t index = first; index < end; ++index) {
        const int row = add_row(hit_list());
        set_cell_text(hit_list(), row, 0, hits[index].title);
        set_cell_text(hit_list(), row, 1, hits[index].link);
      }
    });
    if (!listed) return false;
  }
  return true;
}

}  // namespace

std::optional<FirstPageSearch> begin_first_page_search() {
  FirstPageSearch search{take_search_turn(), keyword_as_searched(control_text_utf8(keyword_box()))};
  // The rows of the keyword left behind are not offered as this one's, nor double-clicked.
  delete_all_rows(hit_list());
  current_page = 1;
  if (search.keyword.empty()) {
    set_control_text(status_label(), empty_keyword_status());
    return std::nullopt;
  }
  set_control_text_utf8(status_label(), running_status(search.keyword, 1));
  return search;
}

void search_first_page(const FirstPageSearch& search) {
  const FetchedPage page = fetch_result_page(address_of_page(search.keyword, 1), search.turn);
  if (page.failure) {
    show_if_newest(search.turn, failure_status(*page.failure));
  } else if (page.hits.empty()) {
    show_if_newest(search.turn, "没有找到结果"_gbk);
  } else if (write_if_newest_search(search.turn,
                                    [] { set_control_text(status_label(), "获取完毕"_gbk); }) &&
             list_hits(search.turn, page.hits)) {
    show_if_newest(search.turn, listed_status());
  }
}

void search_page(int page_number, bool append) {
  const SearchTurn turn = take_search_turn();
  const std::string keyword = keyword_as_searched(control_text_utf8(keyword_box()));
  if (!append) delete_all_rows(hit_list());
  if (keyword.empty()) {
    set_control_text(status_label(), empty_keyword_status());
    return;
  }
  set_control_text_utf8(status_label(), running_status(keyword, page_number));
  // The window keeps answering while the page comes and its hits are cut out. When it closes
  // first there is nothing left to list into, and the worker, which owns its address, turn and
  // page, ends on its own.
  auto fetched = std::make_shared<FetchedPage>();
  if (!run_while_dispatching_events(
          [fetched, turn, address = address_of_page(keyword, page_number)] {
            *fetched = fetch_result_page(address, turn);
          }) ||
      !is_newest_search(turn)) {
    return;
  }
  const FetchedPage& page = *fetched;
  if (page.failure) {
    set_control_text(status_label(), failure_status(*page.failure));
    return;
  }
  if (page.hits.empty()) {
    set_control_text(status_label(), "没有更多结果"_gbk);
    return;
  }
  list_hits(turn, page.hits);
  set_control_text(status_label(), listed_status());
  wait_dispatching_events(1000);
  if (!is_newest_search(turn)) return;
  set_control_text(status_label(),
                   "现正为第（"_gbk + std::to_string(current_page.load()) + "）页"_gbk);
}
