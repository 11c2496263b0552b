#pragma once
// The address of a result page under a site definition.

#include "sites/site_definition.h"
#include "text/types.h"

// `address` followed by the definition's path for page `page_number` (its first-page path for
// page 1 when it has one), with each "{page}" the number and each "{keyword}" the keyword:
// `keyword_utf8`, written in the definition's keyword encoding, every byte percent-encoded.
Text page_address(const SiteDefinition& definition, const Text& address, const Text& keyword_utf8,
                  int page_number);
