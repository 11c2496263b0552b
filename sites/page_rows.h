#pragma once
// What a site's pages hold under its definition: the rows of a result page and the magnet link
// of a detail page. Both read a page already in GBK (see definition_page_text).

#include <vector>

#include "sites/site_definition.h"
#include "text/types.h"

// One hit: its title, the address of its detail page, and the texts of the optional groups the
// definition's pattern has, in the order of optional_columns (empty where a group took no part
// in the match). The described site's rows have none, and stay as small as its hits always were.
struct SiteRow {
  Text title;
  Text link;
  std::vector<Text> fields;
};

// The rows of a result page in the order the page lists them; none when nothing matches. Links
// are made absolute against `page_address`, the address the page came from (as written when it
// is empty). The title is taken as the definition's title mode says.
std::vector<SiteRow> rows_in_page(const SiteDefinition& definition, const Text& page,
                                  const Text& page_address = Text());

// The names of the optional groups the definition's results pattern has, in the order of
// optional_group_names: the extra columns of its hits.
std::vector<Text> optional_columns(const SiteDefinition& definition);

// The text of the row's optional group `name`; empty when the definition has no such group.
Text row_field(const SiteDefinition& definition, const SiteRow& row, const Text& name);

// The magnet link of a detail page: the text between the definition's markers (compared byte for
// byte, case included), or the "magnet" group of the first match of its pattern; empty when the
// page has none, or when the definition takes the link from the row instead.
Text detail_page_magnet(const SiteDefinition& definition, const Text& page);

// The text a browser shows for a piece of markup: tags removed, character references read
// ("&amp;", "&#25112;", "&#x6218;", ...; one GBK lacks becomes "?"), runs of spaces, tabs and line
// breaks made one space, and none at either end.
Text markup_text(const Text& markup);
