#include "search/result_search.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "search/control_names.h"
#include "search/hit_columns.h"
#include "search/result_page.h"
#include "search/shared_state.h"
#include "search/site_in_use.h"
#include "search/site_search.h"
#include "text/gbk_literal.h"

namespace {

// A worker lists this many rows in one step on the window's thread; between steps the window
// handles its events, so a page of many hits does not freeze it.
constexpr std::size_t rows_per_step = 200;

SiteSearch search_result_page(const std::string& keyword, int page_number, const SearchTurn& turn) {
  return search_site(site_definition_in_use(), site_addresses_in_use(), keyword, page_number,
                     turn.superseded);
}

// The address that answered when it is not the site's first: the user learns the site is being
// reached through a mirror. Empty otherwise, always for the built-in definition, whose only
// address is the site base.
Text mirror_note(const FetchedPage& page) {
  const std::vector<Text> addresses = site_addresses_in_use();
  if (page.failure || addresses.empty() || page.site_address.empty() ||
      page.site_address == addresses.front()) {
    return Text();
  }
  Text host = page.site_address;
  if (const std::size_t scheme = host.find("://"); scheme != Text::npos) host.erase(0, scheme + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  return "（已改用镜像 "_gbk + host + "）"_gbk;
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
bool list_hits(const SearchTurn& turn, const std::vector<SiteRow>& hits) {
  const SiteDefinition& definition = site_definition_in_use();
  for (std::size_t first = 0; first < hits.size(); first += rows_per_step) {
    const std::size_t end = std::min(hits.size(), first + rows_per_step);
    const bool listed = write_if_newest_search(turn, [&] {
      for (std::size_t index = first; index < end; ++index) list_site_row(definition, hits[index]);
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
  const SiteSearch found = search_result_page(search.keyword, 1, search.turn);
  const Text mirror = mirror_note(found.page);
  if (found.page.failure) {
    show_if_newest(search.turn, failure_status(*found.page.failure));
  } else if (found.rows.empty()) {
    show_if_newest(search.turn, "没有找到结果"_gbk + mirror);
  } else if (write_if_newest_search(search.turn,
                                    [] { set_control_text(status_label(), "获取完毕"_gbk); }) &&
             list_hits(search.turn, found.rows)) {
    show_if_newest(search.turn, listed_status() + mirror);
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
  auto fetched = std::make_shared<SiteSearch>();
  if (!run_while_dispatching_events([fetched, turn, keyword, page_number] {
        *fetched = search_result_page(keyword, page_number, turn);
      }) ||
      !is_newest_search(turn)) {
    return;
  }
  const SiteSearch& found = *fetched;
  const Text mirror = mirror_note(found.page);
  if (found.page.failure) {
    set_control_text(status_label(), failure_status(*found.page.failure));
    return;
  }
  if (found.rows.empty()) {
    set_control_text(status_label(), "没有更多结果"_gbk + mirror);
    return;
  }
  list_hits(turn, found.rows);
  set_control_text(status_label(), listed_status() + mirror);
  wait_dispatching_events(1000);
  if (!is_newest_search(turn)) return;
  set_control_text(status_label(),
                   "现正为第（"_gbk + std::to_string(current_page.load()) + "）页"_gbk);
}
