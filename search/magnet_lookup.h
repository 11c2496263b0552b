#pragma once
// A hit's magnet link looked up without handing it on: the detail page at
// `detail_page_address` is fetched and decoded and the link cut out of it (search/magnet_link.h).
// It writes no status and opens nothing, so any thread may run several at once.

#include "text/types.h"

enum class LookupFailure {
  none,
  // The detail page could not be fetched.
  page_not_fetched,
  // The page holds no magnet link where the link belongs.
  no_link,
};

// The link, or empty text and why there is none.
struct FoundLink {
  Text link;
  LookupFailure failure = LookupFailure::none;
};

FoundLink look_up_magnet_link(const Text& detail_page_address);
