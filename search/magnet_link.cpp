/*
 * Reads magnet links out of detail pages through the built-in definition, and screens links by
 * their scheme.
 */
#include "search/magnet_link.h"

#include "sites/page_rows.h"
#include "sites/site_definition.h"
#include "text/gbk_literal.h"
#include "text/text_search.h"

Text magnet_link_in_page(const Text& decoded_page) {
  return detail_page_magnet(built_in_definition(), decoded_page);
}

bool may_open_link(const Text& link) {
  return find_text(link, "magnet:?"_gbk, 1, true) == 1;
}
