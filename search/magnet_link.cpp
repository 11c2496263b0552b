#include "search/magnet_link.h"

#include "text/gbk_literal.h"
#include "text/text_between.h"
#include "text/text_search.h"

namespace {

// The detail page's markup around the link, matched byte for byte.
const Text& magnet_start_marker() {
  return "BTUP在线观看</a>\r\n<a href=\""_gbk;
}
const Text& magnet_end_marker() {
  return "\">磁力链接</a>"_gbk;
}

}  // namespace

Text magnet_link_in_page(const Text& decoded_page) {
  return text_between(decoded_page, magnet_start_marker(), magnet_end_marker());
}

bool may_open_link(const Text& link) {
  return find_text(link, "magnet:?"_gbk, 1, true) == 1;
}
