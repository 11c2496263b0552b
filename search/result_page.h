#pragma once
// What the search asks the site for and what it reads out of the answer, over plain values: the
// address of a result page and the hits in the page's markup. Neither touches the window or the
// network.

#include <vector>

#include "sites/page_rows.h"
#include "text/types.h"

// The address of result page `page_number` for `keyword` (GBK) on the site at `site_base`: the
// keyword goes into the path percent-encoded, byte by byte from its UTF-8 form.
Text result_page_address(const Text& site_base, const Text& keyword, int page_number);

// One hit as the list shows it: its title, and the address of its detail page (the described
// site's rows have no other fields).
using Hit = SiteRow;

// The hits of a result page whose percent escapes have been decoded, in the order the page lists
// them; none when nothing matches.
std::vector<Hit> hits_in_page(const Text& decoded_page);
