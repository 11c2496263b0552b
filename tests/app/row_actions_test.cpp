// The hit list's row menu, its selection of several rows, Ctrl+C and the cells' tooltips, with
// presses, keys and pointer moves as the display delivers them, against a demo site that lists
// ten hits a page.

#include "app/row_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "demo-site/site_content.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/demo_site_window.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_system_keys.h"
#include "tests/support/window_system_mouse.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

// Search term whose demo results fill the list. Expected links and addresses below are derived
// from it rather than read back from the window.
const std::string du_zhan = "毒战";
constexpr int hits_per_page = 10;

enum Entry { open_links, copy_links, copy_addresses, open_detail_page };

// The magnet link the demo site's content helper gives for hit `index`, 0 to 9, of the du_zhan
// results.
std::string magnet_of_hit(int index) {
  return demo_site_magnet(du_zhan, 1, index);
}

// Joins texts with a newline between them and none after the last, the shape a multi-row copy
// takes. {"a", "b"} gives "a\nb", and an empty list gives an empty string.
std::string lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : "\n") + text;
  return joined;
}

// Reads the clipboard as UTF-8, so it compares directly with std::string expectations.
std::string clipboard_text() {
  return QGuiApplication::clipboard()->text().toStdString();
}

// qobject_cast yields null if the hit list's control is not a QTableWidget.
QTableWidget* hit_table() {
  return qobject_cast<QTableWidget*>(control_object(hit_list()));
}

// Centre of the row's first cell, in viewport coordinates, the point that simulated clicks need.
QPoint row_centre(int row) {
  return hit_table()->visualRect(hit_table()->model()->index(row, 0)).center();
}

// Replaces the selection with whole rows, so a later right-click sees exactly `rows`. An empty
// vector leaves nothing selected.
void select_rows(const std::vector<int>& rows) {
  QTableWidget* list = hit_table();
  list->clearSelection();
  for (int row : rows) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// Reports the table's child menu only while it is visible, so a menu that exists but has closed
// counts as none.
QMenu* open_row_menu() {
  QMenu* menu = hit_table()->findChild<QMenu*>();
  return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

// Each test starts from a main window showing a first page of ten hits, with the window active and
// the clipboard holding "before".
class RowActions : public DemoSiteWindowTest {
 protected:
  RowActions() : DemoSiteWindowTest(hits_per_page) {}

  void SetUp() override {
    DemoSiteWindowTest::SetUp();
    create_main_window();
    // Both exposure and activation are awaited, because key presses and tooltips reach only the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window_widget()));
    QApplication::setActiveWindow(main_window_widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_window_widget()));
    // Three recorded statuses are taken as the first search having finished; the next assertion
    // checks that the page is full.
    ASSERT_TRUE(dispatch_until([] { return recorded_statuses().size() == 3; }));
    ASSERT_EQ(hit_table()->rowCount(), hits_per_page);
    // A known clipboard text lets tests tell that an action left the clipboard untouched.
    QGuiApplication::clipboard()->setText("before");
  }

  // Right-clicks `row` and clicks `entry` in the menu that opens.
  static void choose(int row, Entry entry) {
    click_quickly(hit_table()->viewport(), {row_centre(row)}, Qt::RightButton);
    QMenu* menu = open_row_menu();
    ASSERT_NE(menu, nullptr);
    // The menu's actions are indexed by Entry, so the enum's order must match the menu's order.
    QAction* action = menu->actions().at(entry);
    click_quickly(menu, {menu->actionGeometry(action).center()});
    // Clicking an entry must close the menu, so the next step starts with no popup.
    EXPECT_FALSE(menu->isVisible());
  }

  // nodiscard because the wait's result is the only sign that the status never came; callers
  // assert on it.
  [[nodiscard]] static bool status_becomes(const Text& status) {
    return dispatch_until([&] { return control_text(status_label()) == status; });
  }

  std::string address_of_hit(int index) const {
    // Detail address expected in column 1: the fixture's site address, "/d/", the hit's info hash
    // and a trailing slash.
    return address + "/d/" + hit_info_hash(du_zhan, 1, index) + "/";
  }
};

TEST_F(RowActions, ARightClickOpensTheMenuForTheRowsItWillActOn) {
  struct Case {
    const char* name;
    std::vector<int> selected_before;
    QPoint place;
    std::vector<int> selected_after;
    bool menu;
  };
  // A point 3 pixels right of column 1's right edge lies on no cell; this is the third case's
  // place.
  const QRect last_column = hit_table()->visualRect(hit_table()->model()->index(0, 1));
  const Case cases[] = {
      {"on a row outside the selection", {0}, row_centre(2), {2}, true},
      {"on a row of the selection", {0, 1, 3}, row_centre(1), {0, 1, 3}, true},
      {"right of the columns",
       {0, 1},
       {last_column.right() + 3, last_column.center().y()},
       {},
       false},
  };
  // The cases share one window. Each sets its own selection and closes any menu it opened, so the
  // next right-click starts with no popup.
  for (const Case& one : cases) {
    select_rows(one.selected_before);
    click_quickly(hit_table()->viewport(), {one.place}, Qt::RightButton);
    // A right-click outside the selection selects just that row, and one inside keeps the whole
    // selection. One on no cell clears the selection and opens no menu.
    EXPECT_EQ(selected_rows(hit_list()), one.selected_after) << one.name;
    QMenu* menu = open_row_menu();
    EXPECT_EQ(menu != nullptr, one.menu) << one.name;
    if (menu != nullptr) menu->close();
  }
  // Opening the menu alone must open nothing.
  EXPECT_TRUE(recorded_opened_urls().empty());
}

TEST_F(RowActions, CopyingTheLinksOfTenRowsCountsThemAndCopiesThemInRowOrder) {
  select_rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::size_t before = recorded_statuses().size();
  // Row 4 lies inside the ten-row selection, so the copy covers all ten rows in row order.
  choose(4, copy_links);
  ASSERT_TRUE(status_becomes("已复制 10 个磁力链接"_gbk));
  std::vector<std::string> magnets;
  for (int row = 0; row < 10; ++row) magnets.push_back(magnet_of_hit(row));
  EXPECT_EQ(clipboard_text(), lines(magnets));
  std::vector<Text> counts;
  // The ten rows are resolved in turn. Progress runs from 0/10 to 10/10, eleven statuses, then the
  // final count, twelve in all after `before`.
  for (int finished = 0; finished <= 10; ++finished) {
    counts.push_back("正在解析 "_gbk + std::to_string(finished) + "/10");
  }
  counts.push_back("已复制 10 个磁力链接"_gbk);
  const std::vector<Text> statuses = recorded_statuses();
  // Only statuses recorded after the copy began are compared, so SetUp's three do not count.
  EXPECT_EQ(std::vector<Text>(statuses.begin() + static_cast<long>(before), statuses.end()),
            counts);
  EXPECT_TRUE(recorded_opened_urls().empty());
}

TEST_F(RowActions, OpeningSeveralRowsOpensEachLinkInRowOrder) {
  select_rows({1, 3, 4});
  // Row 3 is inside the selection {1, 3, 4}, so all three rows open in row order rather than click
  // order, and the clipboard keeps "before".
  choose(3, open_links);
  ASSERT_TRUE(status_becomes("已打开 3 个磁力链接"_gbk));
  EXPECT_EQ(recorded_opened_urls(),
            (std::vector<std::string>{magnet_of_hit(1), magnet_of_hit(3), magnet_of_hit(4)}));
  EXPECT_EQ(clipboard_text(), "before");
}

// One row opens as a double-click opens it: the same statuses, and its link is the last one
// double-clicked.
TEST_F(RowActions, OpeningOneRowResolvesItAsADoubleClickDoes) {
  const std::size_t before = recorded_statuses().size();
  // SetUp leaves no selection, so the right-click selects only row 2 and the single-row path is
  // taken.
  choose(2, open_links);
  ASSERT_TRUE(status_becomes("解析完毕，已经打开磁力链接"_gbk));
  // Exactly four new statuses; any extra progress status fails here.
  EXPECT_EQ(recorded_statuses().size(), before + 4);
  EXPECT_EQ(recorded_opened_urls(), std::vector<std::string>{magnet_of_hit(2)});
  // The single opened row's detail address, not its magnet, is what selected_link_copy holds.
  EXPECT_EQ(selected_link_copy(), address_of_hit(2));
}

TEST_F(RowActions, TheMenuAndCtrlCCopyTheSelectedRowsDetailAddresses) {
  struct Case {
    const char* name;
    bool by_menu;
  };
  const Case cases[] = {{"复制下站地址", true}, {"Ctrl+C", false}};
  for (const Case& one : cases) {
    // Reset for each case, so the second case cannot pass on the first case's copy.
    QGuiApplication::clipboard()->setText("before");
    select_rows({0, 2, 7});
    if (one.by_menu) {
      choose(2, copy_addresses);
    } else {
      // Ctrl+C goes to the focused widget, so the table takes focus before the key is pressed.
      hit_table()->setFocus();
      press_key(Qt::Key_C, Qt::ControlModifier);
    }
    // Both ways give the detail addresses of rows 0, 2 and 7, separated by newlines in row order.
    EXPECT_EQ(clipboard_text(), lines({address_of_hit(0), address_of_hit(2), address_of_hit(7)}))
        << one.name;
  }
  EXPECT_TRUE(recorded_opened_urls().empty());
}

// Only a web address goes to the browser; the first selected row's.
TEST_F(RowActions, TheDetailPageOpensInTheBrowserOnlyFromAWebAddress) {
  struct Case {
    const char* address;
    bool opened;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1/d/a/", true},
      {"HTTPS://example.invalid/d/b/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& one : cases) {
    // Row 3 is the first selected row, so its column 1 cell is the address tried. Row 5, also
    // selected, is only where the menu opens.
    set_cell_text(hit_list(), 3, 1, one.address);
    // The status is cleared first, so a test can show that an accepted address leaves it empty.
    set_control_text(status_label(), Text());
    const std::size_t opened_before = recorded_opened_urls().size();
    select_rows({3, 5});
    choose(5, open_detail_page);
    // The scheme check ignores case, as the HTTPS case shows. File, javascript and empty values
    // are refused with a status instead of being opened.
    if (one.opened) {
      ASSERT_TRUE(dispatch_until([&] {
        return recorded_opened_urls().size() == opened_before + 1;
      })) << one.address;
      EXPECT_EQ(recorded_opened_urls().back(), one.address);
      EXPECT_EQ(control_text(status_label()), Text());
    } else {
      EXPECT_EQ(control_text(status_label()), "详情页地址不是网页地址，未打开"_gbk) << one.address;
      EXPECT_EQ(recorded_opened_urls().size(), opened_before) << one.address;
    }
  }
}

// The status line is narrow; naming many rows cuts it, and it then shows its whole text where the
// pointer rests on it.
TEST_F(RowActions, AStatusTooWideForItsLineShowsItsWholeTextAsATooltip) {
  for (int row = 0; row < hits_per_page; ++row) {
    // Addresses under /gone/ give every row no link, so the status names all ten rows and grows
    // wider than its line.
    set_cell_text(hit_list(), row, 1, address + "/gone/" + std::to_string(row) + "/");
  }
  select_rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The menu's entry is chosen here by its handler: a closing popup would leave the offscreen
  // window inactive, and tooltips show only in the active window.
  on_copy_links_chosen();
  const Text every_row = "第1、2、3、4、5、6、7、8、9、10行无链接"_gbk;
  ASSERT_TRUE(status_becomes(every_row));
  // No row had a link, so nothing is copied.
  EXPECT_EQ(clipboard_text(), "before");
  auto* status = qobject_cast<QWidget*>(control_object(status_label()));
  ASSERT_NE(status, nullptr);
  struct Case {
    Text status;
    bool tooltip;
  };
  const Case cases[] = {{every_row, true}, {"正在解析 1/2"_gbk, false}};
  for (const Case& one : cases) {
    set_control_text(status_label(), one.status);
    // Moving away and hiding any tooltip first makes each case's hover start fresh.
    move_to(hit_table()->viewport(), {10, 10});
    QToolTip::hideText();
    move_to(status, status->rect().center());
    if (one.tooltip) {
      ASSERT_TRUE(dispatch_until([] { return QToolTip::isVisible(); }));
      EXPECT_EQ(QToolTip::text().toStdString(), gbk_to_utf8(one.status));
    } else {
      // The wait always runs its full 1.5 s, giving a tooltip time to appear, before its absence
      // is checked; a status that fits shows none.
      dispatch_until([] { return false; }, std::chrono::milliseconds(1500));
      EXPECT_FALSE(QToolTip::isVisible());
    }
  }
}

// A cell cut by its column shows its whole text where the pointer rests; a cell that fits shows
// none.
TEST_F(RowActions, ACellCutByItsColumnShowsItsWholeTextAsATooltip) {
  // Sixty W characters exceed column 0's width, while "short" fits.
  const std::string long_title(60, 'W');
  set_cell_text(hit_list(), 0, 0, long_title);
  set_cell_text(hit_list(), 1, 0, "short");
  struct Case {
    int row;
    int column;
    std::string tooltip;  // empty: none
  };
  // Column 1 of row 2 holds the hit's detail address, which is also expected to be cut by its
  // column.
  const Case cases[] = {
      {0, 0, long_title},
      {1, 0, ""},
      {2, 1, address_of_hit(2)},
  };
  QTableWidget* list = hit_table();
  for (const Case& one : cases) {
    move_to(list->viewport(), {10, 10});
    QToolTip::hideText();
    const QModelIndex cell = list->model()->index(one.row, one.column);
    move_to(list->viewport(), list->visualRect(cell).center());
    if (one.tooltip.empty()) {
      // Same fixed 1.5 s wait: only after it can the absence of a tooltip mean anything.
      dispatch_until([] { return false; }, std::chrono::milliseconds(1500));
      EXPECT_FALSE(QToolTip::isVisible()) << one.row;
    } else {
      ASSERT_TRUE(dispatch_until([] { return QToolTip::isVisible(); })) << one.row;
      EXPECT_EQ(QToolTip::text().toStdString(), one.tooltip) << one.row;
    }
  }
}

}  // namespace
