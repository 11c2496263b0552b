#pragma once
// What the demo site's GBK layout lists, as the tool should show it: the rows that the
// end-to-end tests of that layout compare the tool's list and its printed rows with.

#include <ostream>
#include <string>
#include <vector>

#include "demo-site/site_content.h"

// One hit, in UTF-8: its title read as text (markup removed, character references read), the
// absolute address of its detail page, the size, date and counts as the page writes them, and
// its magnet link with "&" between the parameters.
struct DemoGbkRow {
  std::string title;
  std::string link;
  std::string size;
  std::string date;
  std::string seeders;
  std::string leechers;
  std::string magnet;
  bool operator==(const DemoGbkRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DemoGbkRow& row);

// The rows of result page `page` of `keyword` (UTF-8) in the GBK layout of the demo site at
// `site_address` ("http://127.0.0.1:PORT"), in the page's order; none past the last page.
std::vector<DemoGbkRow> demo_gbk_rows(const std::string& keyword, int page,
                                      const std::string& site_address,
                                      int hits_per_page = default_hits_per_page);
