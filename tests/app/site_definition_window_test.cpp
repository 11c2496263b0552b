// The main window under a site definition read from its file: demo-gbk against the demo site's
// GBK layout, searched, sorted and double-clicked as a user does it, and reached through a mirror
// when its first address refuses.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/row_actions.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/list_columns.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "search/site_in_use.h"
#include "sites/definition_reader.h"
#include "sites/row_values.h"
#include "tests/support/demo_gbk_rows.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_demo_site.h"
#include "tests/support/tool_test_support.h"
#include "text/code_pages.h"

namespace {

// Keyword every test searches; demo_gbk_rows gives the rows the demo site lists for it, so the
// expectations come from the same data the page is built from.
const std::string du_zhan = "毒战";
// Status the window shows once a search has listed its page; open_window and the repeated search
// wait until it is the latest recorded status.
const char* const listed = "双击表项 立即解析磁力链接";

// Controls hand back GBK Text, so every literal compared with a cell, header or status goes
// through this conversion first.
Text gbk(const std::string& utf8) {
  return utf8_to_gbk(utf8);
}

// The hit list as a Qt table, found by its control name; row counts, selection and mouse positions
// need the widget itself.
QTableWidget* list() {
  return qobject_cast<QTableWidget*>(control_object(hit_list()));
}

// Reads one column top to bottom in the order the table shows now, so after a header click it
// reflects the sort.
std::vector<Text> column(int index) {
  std::vector<Text> cells;
  for (int row = 0; row < list()->rowCount(); ++row) {
    cells.push_back(cell_text(hit_list(), row, index));
  }
  return cells;
}

// Sizes are compared as bytes, so values written in different units still order by their real
// size; a cell that does not parse counts as 0.
std::vector<std::uint64_t> sizes_in_bytes() {
  std::vector<std::uint64_t> bytes;
  for (const Text& size : column(2)) bytes.push_back(size_in_bytes(size).value_or(0));
  return bytes;
}

// Clicks 5 pixels right of the section's left edge, at half the header's height, so the click
// lands inside that section.
void click_header(int index) {
  QHeaderView* header = list()->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(index) + 5, header->height() / 2));
}

void click(const Text& button) {
  qobject_cast<QPushButton*>(control_object(button))->click();
}

// A single click comes before the double click so the row is selected first, as a user's first
// click would select it.
void double_click_row(int row) {
  QPoint centre = list()->visualRect(list()->model()->index(row, 0)).center();
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, centre);
}

// Only the latest status counts; with none recorded it is false, so dispatch_until keeps
// dispatching.
bool status_is(const std::string& utf8) {
  const std::vector<Text> statuses = recorded_statuses();
  return !statuses.empty() && statuses.back() == gbk(utf8);
}

std::vector<Text> titles_of(const std::vector<DemoGbkRow>& rows) {
  std::vector<Text> titles;
  for (const DemoGbkRow& row : rows) titles.push_back(gbk(row.title));
  return titles;
}

// Each test gets a fresh demo site, the shipped demo-gbk definition pointed at it, and fresh
// status and URL recorders.
class SiteDefinitionWindow : public testing::Test {
 protected:
  void SetUp() override {
    // Started anew for every test because some tests reset it to take the site away.
    demo.emplace();
    // A shipped definition that fails to read stops the test and prints the reader's refusal.
    DefinitionReading reading = read_definition_file(SHIPPED_SITES_DIR "/demo-gbk.toml");
    ASSERT_TRUE(reading.definition) << reading.refusal;
    definition = *reading.definition;
    // The shipped addresses are replaced by the loopback demo's, so every search reaches this
    // test's site; the mirror test replaces the list again before opening the window.
    definition.addresses = {demo->address()};
    // Recording starts before the window exists, so the first search's statuses are caught.
    start_recording_statuses();
    start_recording_opened_urls();
    // Reset so a page left from an earlier test in the same process does not carry into this one.
    current_page = 0;
  }
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
    demo.reset();
    release_shared_state();
  }

  // Opens the window, whose first search starts by itself, and waits for the rows.
  void open_window(const std::string& final_status) {
    // Must be set before the window is created, since creating it starts the first search.
    set_site_definition_in_use(definition);
    create_main_window();
    // On failure prints the last status in UTF-8, or nothing when none was recorded.
    ASSERT_TRUE(dispatch_until([&] { return status_is(final_status); }))
        << gbk_to_utf8(recorded_statuses().empty() ? Text() : recorded_statuses().back());
  }

  // Optional so a test can stop the site part way with reset; TearDown's reset then does nothing
  // more.
  std::optional<RunningDemoSite> demo;
  // Parsed copy that a test may change before calling open_window.
  SiteDefinition definition;
};

TEST_F(SiteDefinitionWindow, ListsTheGbkPagesRowsInExtraColumnsThatSortAcrossPagesAndSearches) {
  open_window(listed);
  // Built with the demo's address so the expected links match the ones the page carries.
  const std::vector<DemoGbkRow> first_page = demo_gbk_rows(du_zhan, 1, demo->address());
  ASSERT_FALSE(first_page.empty());
  std::vector<Text> headers;
  for (int index = 0; index < list_column_count(hit_list()); ++index) {
    headers.push_back(column_header(hit_list(), index));
  }
  EXPECT_EQ(headers, (std::vector<Text>{gbk("标题"), gbk("下站地址"), gbk("大小"), gbk("日期"),
                                        gbk("做种"), gbk("下载")}));
  EXPECT_EQ(column(0), titles_of(first_page)) << "GBK titles read as text, in the page's order";
  for (std::size_t row = 0; row < first_page.size(); ++row) {
    const int index = static_cast<int>(row);
    EXPECT_EQ(cell_text(hit_list(), index, 1), gbk(first_page[row].link));
    EXPECT_EQ(cell_text(hit_list(), index, 2), gbk(first_page[row].size));
    EXPECT_EQ(cell_text(hit_list(), index, 3), gbk(first_page[row].date));
    EXPECT_EQ(cell_text(hit_list(), index, 4), gbk(first_page[row].seeders));
    EXPECT_EQ(cell_text(hit_list(), index, 5), gbk(first_page[row].leechers));
  }

  // Column 2 is the size; the first click sorts it ascending.
  click_header(2);
  std::vector<std::uint64_t> bytes = sizes_in_bytes();
  EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end())) << "sizes by their bytes";

  // The next page is added after the sorted rows; the next click sorts them all.
  click(append_button());
  // Both conditions: more rows than page 1 alone, and the second page's status as the latest.
  ASSERT_TRUE(dispatch_until([&] {
    return list()->rowCount() > static_cast<int>(first_page.size()) && status_is("现正为第（2）页");
  }));
  // Compared after sorting both sides, since the rows' positions after an append are not what is
  // checked; this proves both pages are there with nothing lost or doubled.
  std::vector<Text> both_pages = titles_of(first_page);
  for (const Text& title : titles_of(demo_gbk_rows(du_zhan, 2, demo->address()))) {
    both_pages.push_back(title);
  }
  std::vector<Text> shown = column(0);
  std::sort(shown.begin(), shown.end());
  std::sort(both_pages.begin(), both_pages.end());
  EXPECT_EQ(shown, both_pages);
  // A second click on the same header reverses the order and now spans both pages.
  click_header(2);
  bytes = sizes_in_bytes();
  EXPECT_TRUE(std::is_sorted(bytes.rbegin(), bytes.rend())) << "both pages' sizes, descending";

  // A new search lists its page in the page's order again.
  start_recording_statuses();
  // Recording restarted just before, so status_is waits for this search's status and not the
  // earlier one.
  click(search_button());
  ASSERT_TRUE(dispatch_until([] { return status_is(listed); }));
  // The new search's rows ignore the earlier sort.
  EXPECT_EQ(column(0), titles_of(first_page));
}

TEST_F(SiteDefinitionWindow, ADoubleClickOpensTheRowsOwnMagnetLinkWithoutTheSite) {
  open_window(listed);
  const std::vector<DemoGbkRow> first_page = demo_gbk_rows(du_zhan, 1, demo->address());
  ASSERT_GT(first_page.size(), 3u);
  // Sorting by seeders moves rows, so on-screen row 3 need not be page row 3; the test then proves
  // the link comes from the row shown.
  click_header(4);
  // The site is gone: only the link kept with the row can be opened, no detail page fetched.
  demo.reset();
  const int row = 3;
  // The displayed link cell identifies which page row this is.
  const Text link = cell_text(hit_list(), row, 1);
  const auto hit = std::find_if(first_page.begin(), first_page.end(),
                                [&](const DemoGbkRow& one) { return gbk(one.link) == link; });
  ASSERT_NE(hit, first_page.end());
  start_recording_statuses();
  double_click_row(row);
  ASSERT_TRUE(dispatch_until([] { return recorded_opened_urls().size() == 1; }));
  EXPECT_EQ(recorded_opened_urls()[0], hit->magnet);
  ASSERT_TRUE(dispatch_until([] { return status_is("解析完毕，已经打开磁力链接"); }));
  // Three progress statuses then the completion one and nothing else, so no fetching step took
  // place.
  EXPECT_EQ(recorded_statuses(),
            (std::vector<Text>{gbk("开始解析.."), gbk("开始解析..."), gbk("开始解析."),
                               gbk("解析完毕，已经打开磁力链接")}));
}

TEST_F(SiteDefinitionWindow, CopyingSeveralRowsLinksTakesEachFromItsRow) {
  open_window(listed);
  const std::vector<DemoGbkRow> first_page = demo_gbk_rows(du_zhan, 1, demo->address());
  ASSERT_GT(first_page.size(), 2u);
  // With the site gone, the copied links can only come from the rows.
  demo.reset();
  // Seeded so that a clipboard left unchanged cannot pass.
  QGuiApplication::clipboard()->setText("before");
  list()->clearSelection();
  // Rows 0 and 2, skipping 1, each selected as a whole row.
  for (int row : {0, 2}) {
    list()->selectionModel()->select(list()->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  on_copy_links_chosen();
  // Links joined by one newline in row order, with none after the last.
  const std::string expected = first_page[0].magnet + "\n" + first_page[2].magnet;
  // Waited for with dispatch_until because the clipboard may be filled from the event loop.
  EXPECT_TRUE(dispatch_until([&] {
    return QGuiApplication::clipboard()->text().toStdString() == expected;
  })) << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(SiteDefinitionWindow, WhenTheFirstAddressRefusesTheMirrorIsListedAndNamed) {
  // The demo's host and port without the scheme, as the status names the mirror.
  const std::string mirror_host = demo->address().substr(std::string("http://").size());
  // The first address is a loopback port where nothing listens, so the search must fall back to
  // the demo.
  definition.addresses = {"http://127.0.0.1:" + std::to_string(refused_loopback_port()),
                          demo->address()};
  open_window(std::string(listed) + "（已改用镜像 " + mirror_host + "）");
  // Rows come from the mirror, with links built on its address.
  EXPECT_EQ(column(0), titles_of(demo_gbk_rows(du_zhan, 1, demo->address())));
}

}  // namespace
