#pragma once
// Pieces of the engine's pattern syntax that more than one reader of a pattern needs.

#include <cstddef>
#include <string_view>

// The length of the counted quantifier "{n}", "{n,}" or "{n,m}" at the start of `text`; 0 when
// it is none (the brace is then a literal).
inline std::size_t counted_quantifier_length(std::u16string_view text) {
  std::size_t i = 1;
  auto digits = [&] {
    std::size_t first = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    return i > first;
  };
  if (!digits()) return 0;
  if (i < text.size() && text[i] == u',') {
    ++i;
    digits();
  }
  return i < text.size() && text[i] == u'}' ? i + 1 : 0;
}
