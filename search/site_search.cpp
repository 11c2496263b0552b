#include "search/site_search.h"

#include <algorithm>
#include <utility>

#include "search/failure_status.h"
#include "search/magnet_link.h"
#include "sites/page_address.h"
#include "sites/page_encoding.h"
#include "text/code_pages.h"

namespace {

// Failures that say nothing of the site, only that this address of it could not be reached.
// A time-out may also be a slow answer; another address is the better bet either way.
bool is_connection_failure(RequestFailure failure) {
  return failure == RequestFailure::connection_refused ||
         failure == RequestFailure::name_not_resolved || failure == RequestFailure::timed_out;
}

FetchedPage fetched_page(const Text& page_address, const Text& site_address,
                         const StopSignal& stop) {
  FetchedPage page;
  page.page_address = page_address;
  page.site_address = site_address;
  page.outcome = fetch_with_reason(page_address, stop);
  page.failure = fetch_failure_reason(page.outcome, page_address);
  return page;
}

// A magnet link as the markup writes it, "&amp;" between its parameters, read as the link it is.
Text link_in_markup(const Text& written) {
  return written.find('&') == Text::npos ? written : markup_text(written);
}

// The described site's detail pages hold the link between its markers as the link is to be
// opened: the page's escapes are not decoded first, and search/magnet_link.h reads the link.
bool has_built_in_markers(const SiteDefinition& definition) {
  const std::optional<MagnetMarkers>& built_in = built_in_definition().magnet_markers;
  return definition.magnet_markers && built_in &&
         definition.magnet_markers->start == built_in->start &&
         definition.magnet_markers->end == built_in->end;
}

// The page in UTF-8, read in its encoding, with its escapes as written.
Text utf8_page_text(const SiteDefinition& definition, const FetchOutcome& outcome) {
  const Charset charset = page_charset(outcome.content_type, outcome.text, definition.encoding);
  if (charset == Charset::utf8) return outcome.text;
  return utf16_to_multibyte(multibyte_to_utf16(outcome.text, charset_code_page(charset)),
                            utf8_code_page);
}

}  // namespace

SiteSearch search_site(const SiteDefinition& definition, const std::vector<Text>& site_addresses,
                       const Text& keyword_utf8, int page_number, const StopSignal& stop,
                       AnsweringAddress& answering) {
  SiteSearch search;
  for (const Text& site_address : addresses_to_try(site_addresses, answering)) {
    search.page = fetched_page(page_address(definition, site_address, keyword_utf8, page_number),
                               site_address, stop);
    if (!is_connection_failure(search.page.outcome.failure)) break;
  }
  if (search.page.outcome.failure == RequestFailure::stopped) return search;
  if (!is_connection_failure(search.page.outcome.failure) && search.page.outcome.status_code > 0) {
    remember_answering_address(answering, search.page.site_address);
  }
  if (search.page.failure) return search;
  // The built-in definition has no addresses of its own: the described site's links are listed
  // as it writes them.
  search.rows = rows_in_page(definition,
                             definition_decoded_page(definition, search.page.outcome.text,
                                                     search.page.outcome.content_type),
                             definition.addresses.empty() ? Text() : search.page.page_address);
  const std::vector<Text> columns = optional_columns(definition);
  const auto magnet = std::find(columns.begin(), columns.end(), "magnet");
  if (magnet != columns.end()) {
    const auto index = static_cast<std::size_t>(magnet - columns.begin());
    for (SiteRow& row : search.rows) row.fields[index] = link_in_markup(row.fields[index]);
  }
  return search;
}

MagnetResolution resolve_magnet(const SiteDefinition& definition, const Text& detail_address,
                                const Text& row_magnet, const StopSignal& stop) {
  MagnetResolution resolution;
  if (!row_magnet.empty()) {
    if (may_open_link(row_magnet)) resolution.magnet = link_in_markup(row_magnet);
    return resolution;
  }
  resolution.page = fetched_page(detail_address, Text(), stop);
  if (resolution.page.failure) return resolution;
  if (has_built_in_markers(definition)) {
    Text link = magnet_link_in_page(utf8_page_text(definition, resolution.page.outcome));
    if (may_open_link(link)) resolution.magnet = std::move(link);
    return resolution;
  }
  const Text text = definition_page_text(definition, resolution.page.outcome.text,
                                         resolution.page.outcome.content_type);
  Text link = link_in_markup(detail_page_magnet(definition, text));
  if (may_open_link(link)) resolution.magnet = std::move(link);
  return resolution;
}
