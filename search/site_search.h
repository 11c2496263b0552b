#pragma once
// A search of a site and the resolution of a hit's magnet link under a site definition, over
// plain values: what the window's workers and the terminal's `fenlowe search` and
// `fenlowe magnet` share. Neither touches the window.
//
// A site may have several addresses. A search tries them in order (the one that answered before
// first) and goes on to the next only when an address cannot be connected to: refused, a name
// that does not resolve, or no answer in time. Any other failure is the site's answer and ends
// the search. A response with an error status (400 and up) is a failure, whatever its body.

#include <optional>
#include <vector>

#include "platform/threads/stop_signal.h"
#include "search/answering_address.h"
#include "sites/page_rows.h"
#include "sites/site_definition.h"
#include "text/types.h"
#include "web/http_request.h"

// One page fetched from a site.
struct FetchedPage {
  // The response as it came: its body exactly as fetched, before any decoding.
  FetchOutcome outcome;
  // The page's address (the last one tried when none answered), and the site address it is on.
  Text page_address;
  Text site_address;
  // Why no usable page came, as a short phrase (GBK, search/failure_status.h); none when it came.
  std::optional<Text> failure;
};

struct SiteSearch {
  FetchedPage page;
  // The page's hits in its order; links absolute against the page's address, except under the
  // built-in definition, which lists them as the described site writes them.
  std::vector<SiteRow> rows;
};

// Result page `page_number` of `keyword_utf8` on the site at `site_addresses` under
// `definition`. An address that answers is remembered in `answering`.
SiteSearch search_site(const SiteDefinition& definition, const std::vector<Text>& site_addresses,
                       const Text& keyword_utf8, int page_number, const StopSignal& stop = {},
                       AnsweringAddress& answering = run_answering_address());

struct MagnetResolution {
  // The detail page; its outcome is empty when the link came from the row.
  FetchedPage page;
  // The magnet link as the page writes it; empty when there is none, or none that is a magnet
  // link (search/magnet_link.h, may_open_link).
  Text magnet;
};

// The magnet link of the hit whose detail page is at `detail_address`. A row that holds its
// link (`row_magnet`, the results pattern's "magnet" group) needs no fetch.
MagnetResolution resolve_magnet(const SiteDefinition& definition, const Text& detail_address,
                                const Text& row_magnet = Text(), const StopSignal& stop = {});
