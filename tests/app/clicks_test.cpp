// The main window's labels and hit list under presses and double-clicks as the display delivers
// them, against a demo site that lists three hits a page.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/publisher.h"
#include "demo-site/site_content.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/demo_site_window.h"
#include "tests/support/list_places.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_system_mouse.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

const std::string du_zhan = "毒战";
constexpr int hits_per_page = 3;

// The magnet link on the detail page of hit `index` of the first page.
std::string magnet_of_hit(int index) {
  const std::string hash = hit_info_hash(du_zhan, 1, index);
  return "magnet:?xt=urn:btih:" + hash + "&dn=演示资源-" + hash.substr(0, 8);
}

class Clicks : public DemoSiteWindowTest {
 protected:
  Clicks() : DemoSiteWindowTest(hits_per_page) {}

  // Opens the window and waits for the first search, which it starts by itself, to end.
  [[nodiscard]] static bool window_opened_with_first_page() {
    create_main_window();
    return QTest::qWaitForWindowExposed(main_window_widget()) &&
           dispatch_until([] { return recorded_statuses().size() == 3; });
  }

  static void press_twice_quickly(const Text& label_name) {
    auto* label = qobject_cast<QLabel*>(control_object(label_name));
    ASSERT_NE(label, nullptr);
    click_quickly(label, {label->rect().center(), label->rect().center()});
  }

  static QTableWidget* hit_table() {
    return qobject_cast<QTableWidget*>(control_object(hit_list()));
  }

  static void double_click(ListPlace first_press, ListPlace second_press) {
    click_quickly(hit_table()->viewport(),
                  {place_in(hit_table(), first_press), place_in(hit_table(), second_press)});
  }

  std::vector<ListedRow> pages(std::initializer_list<int> numbers) const {
    std::vector<ListedRow> rows;
    for (int number : numbers) {
      for (const ListedRow& row : demo_site_rows(du_zhan, number, address, hits_per_page)) {
        rows.push_back(row);
      }
    }
    return rows;
  }
};

TEST_F(Clicks, TwoQuickPressesOnTheHintLabelAddTwoPages) {
  ASSERT_TRUE(window_opened_with_first_page());
  press_twice_quickly(hint_label());
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(listed_rows(), pages({1, 2, 3}));
  EXPECT_EQ(control_text(status_label()), "现正为第（3）页"_gbk);
}

TEST_F(Clicks, TwoQuickPressesOnThePublishersLabelOpenItsAddressTwice) {
  ASSERT_TRUE(window_opened_with_first_page());
  press_twice_quickly(advert_label());
  const std::string publisher = gbk_to_utf8(publisher_address);
  // The opener is started on a worker, so the window never waits for it.
  EXPECT_TRUE(
      dispatch_until([] { return recorded_opened_urls().size() >= 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(recorded_opened_urls(), (std::vector<std::string>{publisher, publisher}));
}

// The row resolved is the one the second press selected, which stays highlighted.
TEST_F(Clicks, ADoubleClickAcrossTwoRowsResolvesTheRowThatStaysSelected) {
  struct Case {
    const char* name;
    ListPlace first_press;
    ListPlace second_press;
    int resolved;
  };
  const Case cases[] = {
      {"second press on the row below", ListPlace::row_0_bottom_edge, ListPlace::row_1_top_edge, 1},
      {"second press on the row above", ListPlace::row_1_top_edge, ListPlace::row_0_bottom_edge, 0},
  };
  ASSERT_TRUE(window_opened_with_first_page());
  for (const Case& one : cases) {
    const std::size_t opened = recorded_opened_urls().size();
    const std::size_t statuses_once_resolved = recorded_statuses().size() + 4;
    double_click(one.first_press, one.second_press);
    EXPECT_EQ(selected_row(hit_list()), one.resolved) << one.name;
    ASSERT_TRUE(dispatch_until([&] {
      return recorded_statuses().size() == statuses_once_resolved;
    })) << one.name;
    EXPECT_EQ(recorded_statuses().back(), "解析完毕，已经打开磁力链接"_gbk) << one.name;
    ASSERT_EQ(recorded_opened_urls().size(), opened + 1) << one.name;
    EXPECT_EQ(recorded_opened_urls().back(), magnet_of_hit(one.resolved)) << one.name;
  }
}

TEST_F(Clicks, ADoubleClickEndingInBlankSpaceResolvesNothingAndLeavesNoRowSelected) {
  struct Case {
    const char* name;
    ListPlace first_press;
    ListPlace second_press;
  };
  const Case cases[] = {
      {"below the rows", ListPlace::last_row_bottom_edge, ListPlace::below_the_rows},
      {"right of the columns", ListPlace::last_column_right_edge, ListPlace::right_of_the_columns},
  };
  ASSERT_TRUE(window_opened_with_first_page());
  ASSERT_EQ(hit_table()->rowCount(), hits_per_page);
  // The handler stores the row's link before its worker starts: a resolution shows here at once.
  store_selected_link("kept"_gbk);
  for (const Case& one : cases) {
    ASSERT_FALSE(hit_table()->indexAt(place_in(hit_table(), one.second_press)).isValid());
    double_click(one.first_press, one.second_press);
    EXPECT_EQ(selected_row(hit_list()), -1) << one.name;
    EXPECT_EQ(selected_link_copy(), "kept"_gbk) << one.name;
  }
  EXPECT_EQ(recorded_statuses().size(), 3u);
}

}  // namespace
