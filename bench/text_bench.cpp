// Speed of the text routines on generated result pages of 1 MB and 10 MB, next to ICU doing one
// plain conversion of the same bytes. bench/run-text-bench runs it and prints the ratios.

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/code_pages.h"
#include "text/url_coding.h"

namespace {

// Pages are sized at 1 << 20 bytes a megabyte, so Arg(1) and Arg(10) ask generate_page for
// 1,048,576 and 10,485,760 bytes, and it pads the page to exactly that size.
constexpr std::size_t megabyte = 1 << 20;

// Writes the three-byte UTF-8 form, which fits only characters from U+0800 to U+FFFF, and every
// CJK character drawn here lies in that range. For example, U+4E00 gives E4 B8 80: 0xE0|4,
// 0x80|0x38, 0x80|0x00.
void append_utf8(Text& text, char32_t character) {
  text.push_back(static_cast<char>(0xE0 | (character >> 12)));
  text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
  text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
}

// Every character of the CJK block U+4E00..U+9FA5 has a GBK form.
char32_t chinese_character(std::minstd_rand& random) {
  // random() % 0x51A6 runs from 0 to 0x51A5, so the character runs from U+4E00 to U+9FA5 with both
  // ends included.
  return static_cast<char32_t>(0x4E00 + random() % (0x9FA6 - 0x4E00));
}

void append_chinese(Text& text, std::minstd_rand& random, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) append_utf8(text, chinese_character(random));
}

// Each character's three UTF-8 bytes become three uppercase escapes, nine bytes in all, so U+4E00
// is written %E4%B8%80.
void append_escaped_chinese(Text& text, std::minstd_rand& random, std::size_t count) {
  static constexpr char digits[] = "0123456789ABCDEF";
  Text utf8;
  append_chinese(utf8, random, count);
  for (unsigned char byte : utf8) {
    text.push_back('%');
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
}

// A result page as the site serves it: UTF-8, mostly Chinese titles and descriptions, links
// whose Chinese part is percent-escaped. The same bytes in every run.
Text generate_page(std::size_t size) {
  std::minstd_rand random(20131111);
  Text page = "<html><head><meta charset=\"utf-8\"><title>";
  append_chinese(page, random, 12);
  page += "</title></head><body><ul>\n";
  const Text end = "</ul></body></html>\n";
  for (;;) {
    Text row = "<li><a href=\"/d/";
    for (int i = 0; i < 16; ++i) row += "0123456789abcdef"[random() % 16];
    row += "/";
    append_escaped_chinese(row, random, 2 + random() % 3);
    row += ".html\">";
    append_chinese(row, random, 8 + random() % 20);
    row += "</a><p>";
    append_chinese(row, random, 40 + random() % 40);
    row += "</p><span>" + std::to_string(random() % 100) + "." + std::to_string(random() % 10) +
           " GB</span></li>\n";
    // The row that would carry the page past `size`, counting the end, is dropped whole rather
    // than cut, so `size` must be larger than the head and the end together.
    if (page.size() + row.size() + end.size() > size) break;
    page += row;
  }
  // Spaces fill the room the dropped row leaves, so the page returned is exactly `size` bytes.
  page.append(size - page.size() - end.size(), ' ');
  return page + end;
}

// One page in each form the routines read or write. Each form is derived from the one before it,
// so all four hold the same text.
struct Pages {
  Text utf8_page;     // as fetched, with percent escapes
  Text utf8_decoded;  // escapes decoded, still UTF-8
  Text gbk;           // the page as the tool holds it
  Bytes units;        // its UTF-16 form, with the zero unit
};

// Ends the program, since there is nothing worth timing if a page cannot be made or checked.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "text_bench: %s\n", what);
  std::exit(1);
}

// The routines' results are checked once against ICU, so that the timings are of correct work.
const Pages& pages(std::size_t megabytes) {
  // Pages are made once per size and kept for the whole run. std::map leaves its elements in place
  // as others are added, so references handed out earlier stay valid.
  static std::map<std::size_t, Pages> made;
  auto found = made.find(megabytes);
  if (found != made.end()) return found->second;
  Pages p;
  p.utf8_page = generate_page(megabytes * megabyte);
  p.utf8_decoded = url_decode(p.utf8_page);
  p.gbk = url_decode(p.utf8_page, true);
  p.units = gbk_to_utf16(p.gbk);

  // Removing escapes never lengthens text, and no character takes more bytes in GBK than in UTF-8
  // (three bytes become two, and ASCII stays one). So the decoded page's size is room enough for
  // ICU's output.
  Text expected(p.utf8_decoded.size(), '\0');
  UErrorCode status = U_ZERO_ERROR;
  // ucnv_convert names the target encoding first: this turns the decoded UTF-8 into GBK and
  // returns the length it wrote.
  const int32_t length =
      ucnv_convert("GBK", "UTF-8", expected.data(), static_cast<int32_t>(expected.size()),
                   p.utf8_decoded.data(), static_cast<int32_t>(p.utf8_decoded.size()), &status);
  if (U_FAILURE(status)) fail("ICU could not convert the page");
  expected.resize(static_cast<std::size_t>(length));
  if (p.gbk != expected) fail("url_decode does not agree with ICU");
  // Round trips check the UTF-16 and UTF-8 routines against the GBK form that ICU has just
  // confirmed.
  if (utf16_to_gbk(p.units) != p.gbk) fail("utf16_to_gbk does not read back gbk_to_utf16");
  if (gbk_to_utf8(p.gbk) != p.utf8_decoded) fail("gbk_to_utf8 does not agree with ICU");
  return made.emplace(megabytes, std::move(p)).first->second;
}

std::size_t size_of(const Text& text) {
  return text.size();
}
std::size_t size_of(const Bytes& bytes) {
  return bytes.size();
}

// The result's data goes to DoNotOptimize and memory is clobbered, so the routine's work cannot be
// dropped as unused. The bytes counted are the input's, so the rates of different routines compare
// per byte read.
template <typename Input, typename Routine>
void measure(benchmark::State& state, const Input& input, Routine routine) {
  for (auto _ : state) {
    auto result = routine(input);
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_of(input)));
}

std::size_t megabytes_of(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

void BM_icu_convert_utf8_to_gbk(benchmark::State& state) {
  const Text& page = pages(megabytes_of(state)).utf8_page;
  // The page still holds its escapes, so this times a bare code-page change. GBK output never
  // outgrows its UTF-8 input, and the extra byte leaves room for a terminator.
  std::vector<char> target(page.size() + 1);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convert("GBK", "UTF-8", target.data(), static_cast<int32_t>(target.size()), page.data(),
                 static_cast<int32_t>(page.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ucnv_convert failed");
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// Returns -1 for anything that is not a hex digit, which makes the caller copy the '%' as an
// ordinary byte.
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The same work as url_decode(page, true) done the plain way: one pass turning the percent
// escapes into bytes, then one ICU conversion of the result. The baseline the decode is held to.
void BM_icu_decode_escapes_and_convert(benchmark::State& state) {
  const Text& page = pages(megabytes_of(state)).utf8_page;
  const Text& expected = pages(megabytes_of(state)).gbk;
  // Unescaping only shrinks the text, so a buffer the page's size holds it. `out` counts the bytes
  // actually written, and only those bytes are converted.
  std::string unescaped(page.size(), '\0');
  std::vector<char> target(page.size() + 1);
  for (auto _ : state) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < page.size(); ++in) {
      int high = 0, low = 0;
      if (page[in] == '%' && in + 2 < page.size() && (high = hex_value(page[in + 1])) >= 0 &&
          (low = hex_value(page[in + 2])) >= 0) {
        unescaped[out++] = static_cast<char>(high * 16 + low);
        in += 2;
      } else {
        unescaped[out++] = page[in];
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_convert("GBK", "UTF-8", target.data(), static_cast<int32_t>(target.size()),
                     unescaped.data(), static_cast<int32_t>(out), &status);
    // Only the length is compared with url_decode's result, which keeps the check from adding a
    // full pass to the timed work.
    if (U_FAILURE(status) || static_cast<std::size_t>(length) != expected.size()) {
      state.SkipWithError("the plain decode does not agree with url_decode");
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_icu_to_uchars(benchmark::State& state) {
  const Text& gbk = pages(megabytes_of(state)).gbk;
  UErrorCode status = U_ZERO_ERROR;
  // The converter is opened once, outside the loop, so only the conversion is timed.
  UConverter* converter = ucnv_open("GBK", &status);
  // Each GBK character is one or two bytes and becomes one UTF-16 unit, so the unit count never
  // exceeds the byte count.
  std::vector<UChar> target(gbk.size() + 1);
  for (auto _ : state) {
    // Reset on each pass because ICU functions do nothing when handed a status that already shows
    // a failure.
    status = U_ZERO_ERROR;
    ucnv_toUChars(converter, target.data(), static_cast<int32_t>(target.size()), gbk.data(),
                  static_cast<int32_t>(gbk.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ucnv_toUChars failed");
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  ucnv_close(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}

void BM_url_decode_from_utf8(benchmark::State& state) {
  // This is the decode held to the plain baseline above: escapes removed and the UTF-8 turned into
  // GBK in one call.
  measure(state, pages(megabytes_of(state)).utf8_page,
          [](const Text& page) { return url_decode(page, true); });
}

void BM_url_decode(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).utf8_page,
          [](const Text& page) { return url_decode(page); });
}

void BM_url_encode_as_utf8(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).gbk,
          [](const Text& gbk) { return url_encode(gbk, false, true); });
}

void BM_gbk_to_utf16(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).gbk, [](const Text& gbk) { return gbk_to_utf16(gbk); });
}

void BM_utf16_to_gbk(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).units,
          [](const Bytes& units) { return utf16_to_gbk(units); });
}

void BM_gbk_to_utf8(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).gbk, [](const Text& gbk) { return gbk_to_utf8(gbk); });
}

void BM_utf8_to_gbk(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).utf8_decoded,
          [](const Text& utf8) { return utf8_to_gbk(utf8); });
}

void BM_multibyte_to_utf16(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).utf8_decoded,
          [](const Text& utf8) { return multibyte_to_utf16(utf8); });
}

void BM_utf16_to_multibyte(benchmark::State& state) {
  measure(state, pages(megabytes_of(state)).units,
          [](const Bytes& units) { return utf16_to_multibyte(units, 936); });
}

}  // namespace

// Each benchmark runs on the 1 MB and 10 MB pages. The pages are built inside each function before
// its timed loop, so making and checking them is not timed.
BENCHMARK(BM_icu_convert_utf8_to_gbk)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_icu_decode_escapes_and_convert)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_url_decode_from_utf8)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_icu_to_uchars)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gbk_to_utf16)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_url_decode)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_url_encode_as_utf8)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf16_to_gbk)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gbk_to_utf8)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf8_to_gbk)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_multibyte_to_utf16)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf16_to_multibyte)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
