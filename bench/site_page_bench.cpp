// A result page of the demo site's GBK layout read under the shipped demo-gbk definition, from
// the bytes as fetched to rows: decoded as its Content-Type declares, then matched. The same page
// in UTF-8 beside it shows what reading GBK costs.

#include <benchmark/benchmark.h>

#include <string>

#include "demo-site/gbk_layout.h"
#include "sites/definition_reader.h"
#include "sites/page_rows.h"
#include "text/code_pages.h"

namespace {

// About 1 MB of page.
constexpr int hits_on_page = 2300;

const SiteDefinition& demo_gbk() {
  static const SiteDefinition definition =
      *read_definition_file(FENLOWE_SITES_DIR "/demo-gbk.toml").definition;
  return definition;
}

void page_rows(benchmark::State& state, const Text& page, const Text& content_type) {
  for (auto _ : state) {
    const std::vector<SiteRow> rows =
        rows_in_page(demo_gbk(), definition_decoded_page(demo_gbk(), page, content_type),
                     "http://127.0.0.1:47321/gbk/search.php");
    if (rows.size() != hits_on_page) state.SkipWithError("wrong number of rows");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}

const Text& gbk_page() {
  static const Text page = gbk_layout_page(gbk_result_target("毒战", 1), hits_on_page).body;
  return page;
}

void gbk_page_to_rows(benchmark::State& state) {
  page_rows(state, gbk_page(), "text/html; charset=gbk");
}
BENCHMARK(gbk_page_to_rows)->Unit(benchmark::kMillisecond);

// The same page written in UTF-8, and said to be.
void utf8_page_to_rows(benchmark::State& state) {
  static const Text page = gbk_to_utf8(gbk_page());
  page_rows(state, page, "text/html; charset=utf-8");
}
BENCHMARK(utf8_page_to_rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
