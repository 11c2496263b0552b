#include "app/row_actions.h"

#include <vector>

#include "app/events.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/threads/threads.h"
#include "platform/url_opener/url_opener.h"
#include "search/batch_resolution.h"
#include "search/control_names.h"
#include "search/hit_columns.h"
#include "text/gbk_literal.h"
#include "text/text_search.h"

namespace {

constexpr int address_column = 1;

std::vector<ChosenHit> chosen_hits() {
  std::vector<ChosenHit> hits;
  for (int row : selected_rows(hit_list())) {
    hits.push_back({row, cell_text(hit_list(), row, address_column), listed_row_magnet(row)});
  }
  return hits;
}

void resolve_chosen(LinkUse use) {
  std::vector<ChosenHit> hits = chosen_hits();
  if (hits.empty()) return;
  start_detached_thread([hits, use] { resolve_chosen_hits(hits, use); });
}

// Only a web page goes to the browser: an address of another scheme the site may have put in the
// list is not handed to the opener.
bool is_web_address(const Text& address) {
  return find_text(address, "http://"_gbk, 1, true) == 1 ||
         find_text(address, "https://"_gbk, 1, true) == 1;
}

}  // namespace

void on_open_links_chosen() {
  if (selected_rows(hit_list()).size() == 1) {
    on_list_double_clicked();
    return;
  }
  resolve_chosen(LinkUse::open);
}

void on_copy_links_chosen() {
  resolve_chosen(LinkUse::copy);
}

void on_copy_addresses_chosen() {
  Text addresses;
  for (const ChosenHit& hit : chosen_hits()) {
    if (!addresses.empty()) addresses += "\n";
    addresses += hit.detail_page_address;
  }
  if (!addresses.empty()) copy_to_clipboard(addresses);
}

void on_open_detail_page_chosen() {
  const std::vector<ChosenHit> hits = chosen_hits();
  if (hits.empty()) return;
  const Text address = hits.front().detail_page_address;
  if (!is_web_address(address)) {
    set_control_text(status_label(), "详情页地址不是网页地址，未打开"_gbk);
    return;
  }
  // On a worker: the opener is waited for, and the window's thread never waits on it.
  start_detached_thread([address] {
    if (open_url(address) == OpenOutcome::failed)
      set_control_text(status_label(), "未能打开详情页"_gbk);
  });
}
