#include "search/result_page.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "sites/page_address.h"
#include "sites/page_rows.h"
#include "sites/site_definition.h"

namespace {

// Tabs and line breaks: typed into a one-line box, they only come from pasting.
bool is_pasted_gap(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The full-width space, U+3000, in UTF-8.
constexpr std::string_view ideographic_space = "\xE3\x80\x80";

bool is_space_byte(char c) {
  return c == ' ' || is_pasted_gap(c);
}

// The length of the space that `text` starts with, and that it ends with; 0 when none does.
std::size_t space_at_front(std::string_view text) {
  if (text.starts_with(ideographic_space)) return ideographic_space.size();
  return !text.empty() && is_space_byte(text.front()) ? 1 : 0;
}
std::size_t space_at_back(std::string_view text) {
  if (text.ends_with(ideographic_space)) return ideographic_space.size();
  return !text.empty() && is_space_byte(text.back()) ? 1 : 0;
}

}  // namespace

std::string keyword_as_searched(const std::string& typed_utf8) {
  std::string_view rest = typed_utf8;
  while (std::size_t length = space_at_front(rest)) rest.remove_prefix(length);
  while (std::size_t length = space_at_back(rest)) rest.remove_suffix(length);
  std::string keyword;
  keyword.reserve(rest.size());
  for (char c : rest) {
    if (!is_pasted_gap(c)) {
      keyword += c;
    } else if (!keyword.ends_with(' ')) {
      keyword += ' ';
    }
  }
  return keyword;
}

Text result_page_address(const Text& site_base, const std::string& keyword_utf8, int page_number) {
  return page_address(built_in_definition(), site_base, keyword_utf8, page_number);
}

std::vector<Hit> hits_in_page(const Text& decoded_page) {
  return rows_in_page(built_in_definition(), decoded_page);
}
