/*
 * Fetches a detail page, decodes it and cuts out the magnet link, telling which step failed.
 */
#include "search/magnet_lookup.h"

#include "search/magnet_link.h"
#include "text/url_coding.h"
#include "web/http_request.h"

FoundLink look_up_magnet_link(const Text& detail_page_address) {
  const Text page = fetch_text(detail_page_address);
  // An empty body counts as a failed fetch.
  if (page.empty()) return {Text(), LookupFailure::page_not_fetched};
  Text link = magnet_link_in_page(url_decode(page, true));
  if (!may_open_link(link)) return {Text(), LookupFailure::no_link};
  return {link, LookupFailure::none};
}
