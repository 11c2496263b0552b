/*
 * Turns box text into a search keyword and delegates address building and row reading to the
 * built-in site definition.
 */
#include "search/result_page.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "sites/page_address.h"
#include "sites/page_rows.h"
#include "sites/site_definition.h"
#include "text/spaces.h"

namespace {

// Tabs and line breaks: typed into a one-line box, they only come from pasting.
constexpr std::string_view pasted_gaps = "\t\n\r\v\f";

}  // namespace

std::string keyword_as_searched(const std::string& typed_utf8) {
  const std::string_view rest = trimmed(typed_utf8, pasted_gaps, FullWidthSpace::utf8);
  std::string keyword;
  keyword.reserve(rest.size());
  // Each run of tabs or line breaks inside becomes one space, and a gap after an existing space
  // adds nothing: "foo\r\nbar" and "foo \nbar" both give "foo bar".
  for (char c : rest) {
    if (pasted_gaps.find(c) == std::string_view::npos) {
      keyword += c;
    } else if (!keyword.ends_with(' ')) {
      keyword += ' ';
    }
  }
  return keyword;
}

Text result_page_address(const Text& site_base, const std::string& keyword_utf8, int page_number) {
  // The built-in definition is used here, whatever definition a run has chosen.
  return page_address(built_in_definition(), site_base, keyword_utf8, page_number);
}

std::vector<Hit> hits_in_page(const DecodedPage& decoded_page) {
  return rows_in_page(built_in_definition(), decoded_page);
}
