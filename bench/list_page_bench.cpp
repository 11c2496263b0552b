// Listing a result page of 1,000 hits from a worker thread: the whole first-page search (fetch
// from the demo site on loopback, decoding, matching, the rows carried to the window a step of
// them at a time); the same rows written without the search around them, one call a cell or one
// call a whole row; and a single control call from a worker, the round trip each of those calls
// pays.

#include <benchmark/benchmark.h>

#include <QTableWidget>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "demo-site/site_server.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/control_names.h"
#include "search/result_search.h"
#include "search/site_base.h"
#include "tests/search/search_window.h"
#include "text/gbk_literal.h"

namespace {

void list_thousand_hit_page(benchmark::State& state) {
  RunningSite site = start_site(0, 1000);
  set_search_site_base("http://127.0.0.1:" + std::to_string(site.port));
  open_search_window();
  auto* list = qobject_cast<QTableWidget*>(control_object(hit_list()));
  for (auto _ : state) {
    std::atomic<bool> finished = false;
    std::thread worker([&, search = *begin_first_page_search()] {
      search_first_page(search);
      finished = true;
    });
    while (!finished) wait_dispatching_events(1);
    worker.join();
    if (list->rowCount() != 1000) state.SkipWithError("the page did not list 1,000 rows");
  }
  close_search_window();
  stop_site(site);
}

// Runs `operation` on a worker 1,000 times while the window's thread dispatches events. Each
// control operation has taken effect when it returns, so the time per call is the round trip:
// the milliseconds of an iteration read as microseconds per call.
template <typename Operation>
void time_calls_from_a_worker(benchmark::State& state, Operation operation) {
  for (auto _ : state) {
    std::atomic<bool> finished = false;
    std::thread worker([&] {
      for (int i = 0; i < 1000; ++i) operation();
      finished = true;
    });
    while (!finished) wait_dispatching_events(1);
    worker.join();
  }
}

// One cell written, as the listing writes each of its cells.
void control_write_round_trip(benchmark::State& state) {
  open_search_window();
  delete_all_rows(hit_list());
  const int row = add_row(hit_list());
  time_calls_from_a_worker(state, [row] { set_cell_text(hit_list(), row, 0, "x"); });
  if (cell_text(hit_list(), row, 0) != "x") state.SkipWithError("the write did not arrive");
  close_search_window();
}

// The writes of a listed page alone, without its fetch: 1,000 rows of a title and a link, after
// the list is emptied, each row written as `list_row` writes it.
template <typename ListRowOperations>
void list_thousand_rows(benchmark::State& state, ListRowOperations list_row) {
  open_search_window();
  const Text title = "毒战 2010 高清国语中字"_gbk;
  const Text link = "http://127.0.0.1:47321/d/797622e5e08e97ee571d46bc36aeddec217a88a9/"_gbk;
  for (auto _ : state) {
    std::atomic<bool> finished = false;
    std::thread worker([&] {
      delete_all_rows(hit_list());
      for (int hit = 0; hit < 1000; ++hit) list_row(title, link);
      finished = true;
    });
    while (!finished) wait_dispatching_events(1);
    worker.join();
    if (cell_text(hit_list(), 999, 1) != link) state.SkipWithError("the rows were not listed");
  }
  close_search_window();
}

// A row added and its two cells written: three round trips a row.
void list_thousand_rows_without_fetch(benchmark::State& state) {
  list_thousand_rows(state, [](const Text& title, const Text& link) {
    const int row = add_row(hit_list());
    set_cell_text(hit_list(), row, 0, title);
    set_cell_text(hit_list(), row, 1, link);
  });
}

// Each row listed whole, as the search lists a hit: one round trip a row.
void list_thousand_whole_rows_without_fetch(benchmark::State& state) {
  list_thousand_rows(state, [](const Text& title, const Text& link) {
    add_whole_row(hit_list(), {{{title, std::nullopt}, {link, std::nullopt}}, Text()});
  });
}

// One label read: the hand-off between the threads with next to no work on the window's side.
void control_read_round_trip(benchmark::State& state) {
  open_search_window();
  set_control_text(status_label(), "x");
  bool all_read = true;
  time_calls_from_a_worker(state,
                           [&] { all_read = control_text(status_label()) == "x" && all_read; });
  if (!all_read) state.SkipWithError("a read did not answer the label's text");
  close_search_window();
}

}  // namespace

BENCHMARK(list_thousand_hit_page)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(list_thousand_rows_without_fetch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(list_thousand_whole_rows_without_fetch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(control_write_round_trip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(control_read_round_trip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

BENCHMARK_MAIN();
