#include "app/events.h"

#include <cstdint>
#include <optional>

#include "app/publisher.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/threads/threads.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/hit_columns.h"
#include "search/magnet.h"
#include "search/result_search.h"
#include "search/shared_state.h"
#include "text/types.h"

namespace {

// The window's own pseudo-random source: the same sequence of colours in every run. Only the
// colour tick draws from it, on the window's thread.
int next_random() {
  static std::uint32_t state = 1;
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

int random_component() {
  return next_random() % 256;
}

// On a worker: the opener is waited for, and the window's thread never waits on it.
void open_publisher_address() {
  open_url(publisher_address);
}

}  // namespace

void on_main_window_created() {
  on_search_button_clicked();
}

void on_search_button_clicked() {
  if (std::optional<FirstPageSearch> search = begin_first_page_search()) {
    start_detached_thread([search = *search] { search_first_page(search); });
  }
}

void on_append_button_clicked() {
  search_page(++current_page, true);
}

void on_next_page_button_clicked() {
  search_page(++current_page, false);
}

void on_list_double_clicked() {
  int row = selected_row(hit_list());
  if (row == -1) return;
  Text link = cell_text(hit_list(), row, 1);
  Text row_magnet = listed_row_magnet(row);
  store_selected_link(link);
  // The worker resolves the link read here, whatever later double-clicks store meanwhile.
  start_detached_thread([link, row_magnet] { resolve_magnet(link, row_magnet); });
}

void on_hint_label_pressed() {
  on_append_button_clicked();
}

void on_advert_label_pressed() {
  start_detached_thread(open_publisher_address);
}

void on_clock_tick() {
  int red = random_component();
  int green = random_component();
  int blue = random_component();
  set_control_text_colour(advert_label(), red + 256 * green + 65536 * blue);
}
