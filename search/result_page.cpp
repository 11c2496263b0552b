#include "search/result_page.h"

#include <cstddef>
#include <string>

#include "regex/regex_object.h"
#include "text/gbk_literal.h"
#include "text/url_coding.h"

namespace {

// One hit: an anchor followed at once by the next list item, all on one line.
const Text& result_item_pattern() {
  return "<a href=\"(.*?)\">(.*?)</a></li><li>"_gbk;
}

}  // namespace

Text result_page_address(const Text& site_base, const Text& keyword, int page_number) {
  return site_base + "/s/"_gbk + url_encode(keyword, false, true) + "/"_gbk +
         std::to_string(page_number) + "/"_gbk;
}

std::vector<Hit> hits_in_page(const DecodedPage& decoded_page) {
  RegexObject matches;
  matches.create(result_item_pattern(), decoded_page);
  const int count = matches.match_count();
  std::vector<Hit> hits;
  hits.reserve(static_cast<std::size_t>(count));
  for (int match = 1; match <= count; ++match) {
    hits.push_back({matches.submatch_text(match, 2), matches.submatch_text(match, 1)});
  }
  return hits;
}
