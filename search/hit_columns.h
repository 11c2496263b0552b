#pragma once
// The hit list's columns under a site definition, and a hit written into it. The list shows the
// title and the link, then one column for each optional group the definition's pattern has:
// 大小, 日期, 做种, 下载 (size, date, seeders, leechers); the magnet link is no column. Those
// columns sort by a click on their header, sizes by their bytes and counts by their numbers.

#include <vector>

#include "platform/gui_toolkit/window_layout.h"
#include "sites/page_rows.h"
#include "sites/site_definition.h"

// The columns, headers in GBK; just the two described ones for a definition without optional
// groups, as the built-in one.
std::vector<ListColumn> hit_list_columns(const SiteDefinition& definition);

// Gives the hit list the definition's columns when it has more than the two the window opens
// with, and lets a header click sort them; a list of two columns is left as it is.
void show_hit_list_columns(const SiteDefinition& definition);

// Adds `row` at the end of the hit list: its cells in the definition's columns, with the sort
// keys of sizes and counts that can be read, and the row's magnet link kept with it unseen.
void list_site_row(const SiteDefinition& definition, const SiteRow& row);

// The magnet link listed with the hit list's row `row`; empty when its page gave none.
Text listed_row_magnet(int row);
