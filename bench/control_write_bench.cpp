// One control write carried from a worker to the window's thread and back, alone: the worker
// writes one list cell again and again while the window's thread dispatches events, as it does
// while a search lists its hits. Reported per write.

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

}  // namespace

BENCHMARK(carry_one_cell_write)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

BENCHMARK_MAIN();
