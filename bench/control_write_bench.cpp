// Control writes carried from a worker to the window's thread and back, without a search around
// them: the writes of a listed page, and one write's round trip alone (a list cell written again
// and again, reported per write). The window's thread dispatches events meanwhile, as it does
// while a search lists its hits.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "search/control_names.h"
#include "tests/search/search_window.h"
#include "text/gbk_literal.h"

namespace {

constexpr int writes_per_iteration = 1000;

void carry_one_cell_write(benchmark::State& state) {
  open_search_window();
  add_row(hit_list());
  const Text title = "毒战 第一集"_gbk;
  std::chrono::steady_clock::duration writing{};
  for (auto _ : state) {
    std::atomic<bool> finished = false;
    std::thread worker([&] {
      const auto start = std::chrono::steady_clock::now();
      for (int write = 0; write < writes_per_iteration; ++write) {
        set_cell_text(hit_list(), 0, 0, title);
      }
      writing += std::chrono::steady_clock::now() - start;
      finished = true;
    });
    while (!finished) wait_dispatching_events(1);
    worker.join();
    if (cell_text(hit_list(), 0, 0) != title) state.SkipWithError("the write did not take effect");
  }
  state.counters["us_per_write"] = std::chrono::duration<double, std::micro>(writing).count() /
                                   (static_cast<double>(state.iterations()) * writes_per_iteration);
  close_search_window();
}

// The writes of a listed page alone, without its fetch: a row added and its two cells written,
// 1,000 times, after the list is emptied.
void carry_thousand_rows(benchmark::State& state) {
  open_search_window();
  const Text title = "毒战 2010 高清国语中字"_gbk;
  const Text link = "http://127.0.0.1:47321/d/797622e5e08e97ee571d46bc36aeddec217a88a9/"_gbk;
  for (auto _ : state) {
    std::atomic<bool> finished = false;
    std::thread worker([&] {
      delete_all_rows(hit_list());
      for (int hit = 0; hit < 1000; ++hit) {
        const int row = add_row(hit_list());
        set_cell_text(hit_list(), row, 0, title);
        set_cell_text(hit_list(), row, 1, link);
      }
      finished = true;
    });
    while (!finished) wait_dispatching_events(1);
    worker.join();
    if (cell_text(hit_list(), 999, 1) != link) state.SkipWithError("the rows were not listed");
  }
  close_search_window();
}

}  // namespace

BENCHMARK(carry_thousand_rows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(carry_one_cell_write)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

BENCHMARK_MAIN();
