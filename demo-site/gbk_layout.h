#pragma once
// The demo site's second layout, under /gbk/: the same keywords, pages and info hashes as the
// first layout's, written as an older kind of site writes them. Its pages are GBK and say so,
// in the Content-Type header and in a meta tag; the keyword comes in the query, percent-encoded
// in GBK; its links are relative; each hit is a table row on one line with the hit's size (in
// KB, MB or GB), date, seeder and leecher counts and, in the row itself, its magnet link written
// as markup writes it, "&amp;" between the parameters. Some titles hold a bold tag around the
// keyword and some an "&amp;".
//   /gbk/                                             a start page
//   /gbk/search.php?keyword=<GBK, escaped>&page=<n>   result page n (1 without `page`); a '+'
//                                                     in the keyword stands for a space
//   /gbk/detail.php?hash=<40 hexadecimal digits>      a hit's detail page: its magnet link
//                                                     between the first layout's two markers
// A keyword that is missing, empty or not GBK and a page number past the last page get a result
// page without hits; any other target under /gbk/ gets 404. The keywords that make the first
// layout play a broken site get ordinary pages here.

#include <string>

#include "demo-site/site_content.h"

inline const std::string gbk_layout_prefix = "/gbk/";

// The page for a request target that starts with gbk_layout_prefix.
SitePage gbk_layout_page(const std::string& request_target,
                         int hits_per_page = default_hits_per_page);

// The target of result page `page` of `keyword` (UTF-8), every byte of its GBK form escaped;
// empty when the keyword has no GBK form.
std::string gbk_result_target(const std::string& keyword, int page);

// How many hits that page holds: as many as the first layout's, none for a keyword without a
// GBK form.
int gbk_hit_count(const std::string& keyword, int page, int hits_per_page = default_hits_per_page);

// Hit `index` (from 0) of result page `page` of `keyword` as a reader should take it from the
// page, in UTF-8.
struct GbkHit {
  std::string title;        // markup removed, character references read
  std::string detail_path;  // the detail page's path and query, from the site's root
  std::string size;         // as written: "512 KB", "700 MB", "2.83 GB"
  std::string date;         // "2019-04-27"
  std::string seeders;      // decimal digits
  std::string leechers;     // decimal digits
  std::string magnet;       // the link itself: "&" between its parameters
};
GbkHit gbk_hit(const std::string& keyword, int page, int index);
