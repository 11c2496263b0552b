/*
 * Builds the rows expected from the demo site's GBK layout by asking gbk_hit for each hit of a
 * page, and prints a row on one line for test failure messages.
 */
#include "tests/support/demo_gbk_rows.h"

#include "demo-site/gbk_layout.h"

std::ostream& operator<<(std::ostream& out, const DemoGbkRow& row) {
  return out << "{" << row.title << " | " << row.link << " | " << row.size << " | " << row.date
             << " | " << row.seeders << " | " << row.leechers << " | " << row.magnet << "}";
}

std::vector<DemoGbkRow> demo_gbk_rows(const std::string& keyword, int page,
                                      const std::string& site_address, int hits_per_page) {
  std::vector<DemoGbkRow> rows;
  for (int index = 0; index < gbk_hit_count(keyword, page, hits_per_page); ++index) {
    GbkHit hit = gbk_hit(keyword, page, index);
    // The link is the site address with the hit's detail path appended.
    rows.push_back({hit.title, site_address + hit.detail_path, hit.size, hit.date, hit.seeders,
                    hit.leechers, hit.magnet});
  }
  return rows;
}
