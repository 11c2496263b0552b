// Cutting text out between two markers: the value stands in the text right behind the first
// marker and right before the first occurrence of the second. For ASCII text and markers, where
// every character is one byte, the value is the one std::string::find gives.

#include "fuzz/fuzz_support.h"
#include "text/text_between.h"
#include "text/text_search.h"

namespace {

Text folded(Text text) {
  for (char& byte : text) {
    if (is_ascii_upper(byte)) byte = static_cast<char>(byte + 32);
  }
  return text;
}

// The value as the searches promise it, found with std::string::find in the text and markers,
// their letters folded when case is ignored. The search starts at `start_position` (1-based, 1
// when below); one that starts beyond the end finds nothing, and an empty marker is found at the
// text's first byte.
Text found_between(const Text& text, const Text& first, const Text& second, int start_position,
                   bool ignore_case) {
  const Text searched = ignore_case ? folded(text) : text;
  const std::size_t from = start_position < 1 ? 0 : static_cast<std::size_t>(start_position) - 1;
  if (from >= text.size()) return Text();
  std::size_t value_start = 0;
  if (!first.empty()) {
    const std::size_t first_at = searched.find(ignore_case ? folded(first) : first, from);
    if (first_at == Text::npos) return Text();
    value_start = first_at + first.size();
  }
  // The second marker is looked for from where the value starts; an empty one is found at the
  // text's first byte, which leaves no value behind it.
  if (second.empty() || value_start >= text.size()) return Text();
  const std::size_t second_at = searched.find(ignore_case ? folded(second) : second, value_start);
  if (second_at == Text::npos) return Text();
  return text.substr(value_start, second_at - value_start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the start position (-8 to 119) and whether case is ignored.
  const int start_position = (data[0] >> 1) - 8;
  const bool ignore_case = (data[0] & 1) != 0;
  const TextArray texts = texts_of(data + 1, size - 1, 3);
  const Text& text = texts[0];

  const Text value = text_between(text, texts[1], texts[2], start_position, ignore_case);
  FUZZ_CHECK(value.size() <= text.size());
  FUZZ_CHECK(value == text_between(text, texts[1], texts[2],
                                   start_position < 1 ? 1 : start_position, ignore_case));
  if (is_ascii(text) && is_ascii(texts[1]) && is_ascii(texts[2])) {
    FUZZ_CHECK(value == found_between(text, texts[1], texts[2], start_position, ignore_case));
  }
  if (value.empty()) return 0;

  const Text first = replace_quote_markers(texts[1]);
  const Text second = replace_quote_markers(texts[2]);
  const int first_at = find_text(text, first, start_position, ignore_case);
  FUZZ_CHECK(first_at != -1);
  const std::size_t value_at = static_cast<std::size_t>(first_at) - 1 + first.size();
  FUZZ_CHECK(text.compare(value_at, value.size(), value) == 0);
  // The second marker follows the value, and nowhere in the value does it begin a character.
  FUZZ_CHECK(!second.empty());
  FUZZ_CHECK(find_text(value + text.substr(value_at + value.size()), second, 1, ignore_case) ==
             static_cast<int>(value.size()) + 1);
  if (!ignore_case) {
    FUZZ_CHECK(text.find(first + value + second) != Text::npos);
  }
  return 0;
}
