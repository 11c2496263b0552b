// Site definition files: any text is either taken as a usable definition or refused with one line
// that names the file, a line and a column; reading never takes more than a moment.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "sites/definition_reader.h"

namespace {

bool is_http_address(const Text& address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

bool has_line_and_column(const std::string& refusal) {
  const std::string_view prefix = "fuzz.toml:";
  if (!refusal.starts_with(prefix)) return false;
  std::size_t i = prefix.size();
  for (int number = 0; number < 2; ++number) {
    const std::size_t digits = i;
    while (i < refusal.size() && refusal[i] >= '0' && refusal[i] <= '9') ++i;
    if (i == digits || i == refusal.size() || refusal[i] != ':') return false;
    ++i;
  }
  return refusal.find('\n') == std::string::npos && refusal.size() > i;
}

// The longest any input took to read, reported when the run ends; the first input is left out,
// as it also makes the code page tables.
double slowest_milliseconds = 0;
bool first_input = true;

void report_slowest() {
  std::fprintf(stderr, "slowest definition read: %.2f ms\n", slowest_milliseconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view toml(reinterpret_cast<const char*>(data), size);
  const auto start = std::chrono::steady_clock::now();
  const DefinitionReading reading = read_definition(toml, "fuzz.toml");
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (first_input) {
    first_input = false;
    std::atexit(report_slowest);
  } else if (took.count() > slowest_milliseconds) {
    slowest_milliseconds = took.count();
  }
  if (!reading.definition) {
    if (!has_line_and_column(reading.refusal)) {
      std::fprintf(stderr, "refusal: %s\n", reading.refusal.c_str());
    }
    FUZZ_CHECK(has_line_and_column(reading.refusal));
    return 0;
  }
  const SiteDefinition& definition = *reading.definition;
  FUZZ_CHECK(reading.refusal.empty());
  FUZZ_CHECK(!definition.addresses.empty());
  for (const Text& address : definition.addresses) FUZZ_CHECK(is_http_address(address));
  FUZZ_CHECK(definition.page_path.find("{keyword}") != Text::npos);
  FUZZ_CHECK(!definition.first_page_path ||
             definition.first_page_path->find("{keyword}") != Text::npos);
  FUZZ_CHECK(group_number(definition.results, "title") != 0);
  FUZZ_CHECK(group_number(definition.results, "link") != 0);
  const int magnet_ways = (definition.magnet_markers ? 1 : 0) +
                          (definition.magnet_pattern ? 1 : 0) +
                          (group_number(definition.results, "magnet") != 0 ? 1 : 0);
  FUZZ_CHECK(magnet_ways >= 1);
  FUZZ_CHECK(!(definition.magnet_markers && definition.magnet_pattern));
  FUZZ_CHECK(!definition.magnet_pattern || group_number(*definition.magnet_pattern, "magnet") != 0);
  return 0;
}
