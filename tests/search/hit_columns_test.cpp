// The hit list's columns under the demo-gbk definition, filled from the demo site's GBK layout,
// and sorted by header clicks as a user makes them; the built-in definition's list unchanged.

#include "search/hit_columns.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/list_columns.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/control_names.h"
#include "search/site_search.h"
#include "sites/definition_reader.h"
#include "sites/row_values.h"
#include "tests/search/search_window.h"
#include "tests/support/running_demo_site.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

// Each test gets a freshly opened search window, which is closed afterwards.
class HitColumns : public testing::Test {
 protected:
  void SetUp() override { open_search_window(); }
  void TearDown() override { close_search_window(); }

  // Gives the hit list control as its Qt table, for clicks, row counts and column widths.
  static QTableWidget* list() { return qobject_cast<QTableWidget*>(control_object(hit_list())); }

  static void click_header(int column) {
    QHeaderView* header = list()->horizontalHeader();
    // Clicks 5 pixels inside the section at half the header's height. This goes through the
    // header's own handling, as a user's click would.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }

  static std::vector<Text> column(int index) {
    std::vector<Text> cells;
    for (int row = 0; row < list()->rowCount(); ++row)
      cells.push_back(cell_text(hit_list(), row, index));
    return cells;
  }
};

// Returns the header texts in column order, as the list shows them.
std::vector<Text> headers() {
  std::vector<Text> shown;
  for (int index = 0; index < list_column_count(hit_list()); ++index) {
    shown.push_back(column_header(hit_list(), index));
  }
  return shown;
}

TEST_F(HitColumns, TheGbkLayoutsGroupsBecomeColumnsThatSortByTheirValues) {
  RunningDemoSite demo;
  // Dereferencing .definition expects the shipped demo-gbk file to be read without error.
  const SiteDefinition definition =
      *read_definition_file(SHIPPED_SITES_DIR "/demo-gbk.toml").definition;
  AnsweringAddress answering;
  const SiteSearch search = search_site(definition, {demo.address()}, "毒战", 1, {}, answering);
  ASSERT_FALSE(search.rows.empty());

  show_hit_list_columns(definition);
  EXPECT_EQ(headers(), (std::vector<Text>{"标题"_gbk, "下站地址"_gbk, "大小"_gbk, "日期"_gbk,
                                          "做种"_gbk, "下载"_gbk}));
  for (const SiteRow& row : search.rows) list_site_row(definition, row);
  std::vector<Text> titles;
  for (const SiteRow& row : search.rows) titles.push_back(row.title);
  // Before any header click, the rows keep the order in which the page listed them.
  EXPECT_EQ(column(0), titles) << "the page's order until a header is clicked";
  EXPECT_EQ(column(2).front(), row_field(definition, search.rows.front(), "size"));

  // One click on the size column orders it so that the sizes converted by size_in_bytes rise. A
  // size that cannot be read counts as 0.
  click_header(2);
  std::vector<std::uint64_t> bytes;
  for (const Text& size : column(2)) bytes.push_back(size_in_bytes(size).value_or(0));
  EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end())) << "sizes by bytes, not by text";
  // If the text order matched the byte order, the check above would also pass for a plain text
  // sort. This check makes the demo data tell the two apart.
  EXPECT_NE(column(2), [&] {
    std::vector<Text> by_text = column(2);
    std::sort(by_text.begin(), by_text.end());
    return by_text;
  }()) << "the page's sizes would sort the same as text: the case shows nothing";

  // The seeders column is clicked twice. The check below expects the counts in falling order after
  // the second click.
  click_header(4);
  click_header(4);
  std::vector<std::uint64_t> seeders;
  for (const Text& count : column(4)) seeders.push_back(count_value(count).value_or(0));
  EXPECT_TRUE(std::is_sorted(seeders.rbegin(), seeders.rend())) << "counts as numbers, descending";
  // Column 1 holds each row's link. It is used to find the matching SiteRow and check that the
  // row's other cells moved with it.
  for (int row = 0; row < list()->rowCount(); ++row) {
    const Text link = cell_text(hit_list(), row, 1);
    const auto hit = std::find_if(search.rows.begin(), search.rows.end(),
                                  [&](const SiteRow& one) { return one.link == link; });
    ASSERT_NE(hit, search.rows.end());
    EXPECT_EQ(cell_text(hit_list(), row, 0), hit->title) << "each row's cells move together";
    EXPECT_EQ(cell_text(hit_list(), row, 4), row_field(definition, *hit, "seeders"));
  }
}

TEST_F(HitColumns, TheBuiltInDefinitionsListKeepsItsTwoColumns) {
  // The widths are saved before switching, to show that the built-in definition leaves them as
  // they were.
  const int widths[] = {list()->columnWidth(0), list()->columnWidth(1)};
  show_hit_list_columns(built_in_definition());
  EXPECT_EQ(headers(), (std::vector<Text>{"标题"_gbk, "下站地址"_gbk}));
  EXPECT_EQ(list()->columnWidth(0), widths[0]);
  EXPECT_EQ(list()->columnWidth(1), widths[1]);
  SiteRow row;
  row.title = "毒战"_gbk;
  row.link = "http://127.0.0.1/d/1/";
  list_site_row(built_in_definition(), row);
  EXPECT_EQ(cell_text(hit_list(), 0, 0), row.title);
  EXPECT_EQ(cell_text(hit_list(), 0, 1), row.link);
}

}  // namespace
