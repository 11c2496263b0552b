#pragma once
// Resolving a hit's magnet link, in two parts: looking the link up, a plain routine that any
// thread may run for any number of rows, and resolve_magnet, the glue around it that reports each
// stage in status_label() and hands the link to the system's URL opener, or to the download client
// chosen at start (search/hand_over.h); when the opener fails the link goes on the clipboard
// instead.
//
// A resolution is not a search: it is never superseded by one, and it opens the link of the row
// it was started for, whatever later double-clicks store meanwhile.

#include "text/types.h"

// The magnet link of a detail page, or why there is none.
struct MagnetLookup {
  bool page_fetched = false;
  Text link;     // empty when the lookup failed
  Text failure;  // the status that says why (GBK), "解析失败，..."; empty when a link was found
};

// Fetches the detail page at `detail_page_address` and cuts the link out of it as the site
// definition in use says (search/site_search.h); a row that came with its link (`row_magnet`)
// needs no fetch. Only a link that may be opened counts as found. Waits for the site.
MagnetLookup look_up_magnet_link(const Text& detail_page_address, const Text& row_magnet = Text());

// Runs on a worker thread, which waits for the site and for the opener.
void resolve_magnet(const Text& detail_page_address, const Text& row_magnet = Text());
