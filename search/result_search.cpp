#include "search/result_search.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "search/control_names.h"
#include "search/result_page.h"
#include "search/shared_state.h"
#include "search/site_base.h"
#include "text/gbk_literal.h"
#include "text/url_coding.h"
#include "web/http_request.h"

namespace {

// The address of page `page_number` for the keyword standing in keyword_box() now.
Text address_for_typed_keyword(int page_number) {
  return result_page_address(search_site_base(), control_text(keyword_box()), page_number);
}

// A result page as the list shows it; a page that could not be fetched has no hits.
struct ResultPage {
  bool fetched = false;
  std::vector<Hit> hits;
};

ResultPage fetch_result_page(const Text& address) {
  ResultPage result;
  Text page = fetch_text(address);
  result.fetched = !page.empty();
  result.hits = hits_in_page(url_decode_page(page));
  return result;
}

void list_hits(const std::vector<Hit>& hits) {
  for (const Hit& hit : hits) {
    int row = add_row(hit_list());
    set_cell_text(hit_list(), row, 0, hit.title);
    set_cell_text(hit_list(), row, 1, hit.link);
  }
}

// The status once the list is filled; a page that could not be fetched says so.
const Text& listed_status(bool fetched) {
  return fetched ? "双击表项 立即解析磁力链接"_gbk : "获取失败，请稍后重试"_gbk;
}

// Window's thread only. A page asked for inside another page's fetch or wait runs to its end
// first, and the page indicator names the page asked for last; it is written only when that page
// came.
int paging_calls_started = 0;
bool last_asked_page_fetched = false;

}  // namespace

void search_first_page() {
  ResultPage page = fetch_result_page(address_for_typed_keyword(1));
  set_control_text(status_label(), page.fetched ? "获取完毕"_gbk : "获取失败"_gbk);
  delete_all_rows(hit_list());
  current_page = 1;
  list_hits(page.hits);
  set_control_text(status_label(), listed_status(page.fetched));
}

void search_page(int page_number, bool append) {
  const int call = ++paging_calls_started;
  // The window keeps answering while the page comes and its hits are cut out. When it closes
  // first there is nothing left to list into, and the worker, which owns its address and page,
  // ends on its own.
  auto fetched_page = std::make_shared<ResultPage>();
  if (!run_while_dispatching_events(
          [fetched_page, address = address_for_typed_keyword(page_number)] {
            *fetched_page = fetch_result_page(address);
          })) {
    return;
  }
  const ResultPage& page = *fetched_page;
  if (call == paging_calls_started) last_asked_page_fetched = page.fetched;
  if (!append) delete_all_rows(hit_list());
  list_hits(page.hits);
  set_control_text(status_label(), listed_status(page.fetched));
  wait_dispatching_events(1000);
  if (!page.fetched || !last_asked_page_fetched) return;
  // Read only now: a page asked for inside the wait is the one the indicator names.
  set_control_text(status_label(),
                   "现正为第（"_gbk + std::to_string(current_page.load()) + "）页"_gbk);
}
