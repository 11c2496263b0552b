#pragma once
// What a site's pages hold under its definition: the rows of a result page and the magnet link
// of a detail page. Both read a page already in GBK (see definition_page_text).

#include <vector>

#include "sites/site_definition.h"
#include "text/types.h"

// One hit. The fields after `link` hold the groups of the same names; empty where the pattern
// has no such group or the group took no part in the match.
struct SiteRow {
  Text title;
  Text link;
  Text size;
  Text date;
  Text seeders;
  Text leechers;
  Text magnet;
};

// The rows of a result page in the order the page lists them; none when nothing matches. Links
// are made absolute against `page_address`, the address the page came from (as written when it
// is empty). The title is taken as the definition's title mode says.
std::vector<SiteRow> rows_in_page(const SiteDefinition& definition, const Text& page,
                                  const Text& page_address = Text());

// The names of the optional groups the definition's results pattern has, in the order of
// optional_group_names: the extra columns of its hits.
std::vector<Text> optional_columns(const SiteDefinition& definition);

// The magnet link of a detail page: the text between the definition's markers (compared byte for
// byte, case included), or the "magnet" group of the first match of its pattern; empty when the
// page has none, or when the definition takes the link from the row instead.
Text detail_page_magnet(const SiteDefinition& definition, const Text& page);

// The text a browser shows for a piece of markup: tags removed, character references read
// ("&amp;", "&#25112;", "&#x6218;", ...; one GBK lacks becomes "?"), runs of spaces, tabs and line
// breaks made one space, and none at either end.
Text markup_text(const Text& markup);
