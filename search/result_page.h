#pragma once
// What the search asks the site for and what it reads out of the answer, over plain values: the
// address of a result page and the hits in the page's markup. Neither touches the window or the
// network.

#include <string>
#include <vector>

#include "sites/page_rows.h"
#include "text/types.h"

// The keyword as it is searched, from the UTF-8 text the keyword box holds: without the spaces
// (ASCII and full-width), tabs and line breaks at either end, and with each run of tabs and line
// breaks inside, as a line break pasted between two words leaves, made one ASCII space. Spaces
// inside stay as typed. Empty when nothing else was typed.
std::string keyword_as_searched(const std::string& typed_utf8);

// The address of result page `page_number` for `keyword_utf8` on the site at `site_base`: the
// keyword goes into the path percent-encoded, byte by byte.
Text result_page_address(const Text& site_base, const std::string& keyword_utf8, int page_number);

// One hit as the list shows it: its title, and the address of its detail page (the described
// site's rows have no other fields).
using Hit = SiteRow;

// The hits of a result page whose percent escapes have been decoded, in the order the page lists
// them; none when nothing matches.
std::vector<Hit> hits_in_page(const Text& decoded_page);
