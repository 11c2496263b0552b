// The main window's labels and hit list under presses and double-clicks as the display delivers
// them, against a demo site that lists three hits a page.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/publisher.h"
#include "platform/gui_controls.h"
#include "platform/gui_qt.h"
#include "search/shared_state.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_system_mouse.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

const std::string du_zhan = "毒战";
constexpr int hits_per_page = 3;

class Clicks : public testing::Test {
 protected:
  void SetUp() override {
    site = start_site(0, hits_per_page);
    ASSERT_GT(site.port, 0);
    address = site_address(site);
    point_search_site_at(address);
    start_recording_statuses();
    start_recording_opened_urls();
    current_page = 0;
  }
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
    stop_site(site);
    release_shared_state();
  }

  // Opens the window and waits for the first search, which it starts by itself, to end.
  [[nodiscard]] static bool window_opened_with_first_page() {
    create_main_window();
    return QTest::qWaitForWindowExposed(main_window_widget()) &&
           dispatch_until([] { return recorded_statuses().size() == 2; });
  }

  static void press_twice_quickly(const Text& label_name) {
    auto* label = qobject_cast<QLabel*>(control_object(label_name));
    ASSERT_NE(label, nullptr);
    click_quickly(label, {label->rect().center(), label->rect().center()});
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

  RunningSite site;
  std::string address;
};

TEST_F(Clicks, TwoQuickPressesOnTheHintLabelAddTwoPages) {
  ASSERT_TRUE(window_opened_with_first_page());
  press_twice_quickly("透明标签2"_gbk);
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(listed_rows(), pages({1, 2, 3}));
  EXPECT_EQ(control_text("透明标签1"_gbk), "现正为第（3）页"_gbk);
}

TEST_F(Clicks, TwoQuickPressesOnThePublishersLabelOpenItsAddressTwice) {
  ASSERT_TRUE(window_opened_with_first_page());
  press_twice_quickly("透明标签4"_gbk);
  const std::string publisher = gbk_to_utf8(publisher_address);
  EXPECT_EQ(recorded_opened_urls(), (std::vector<std::string>{publisher, publisher}));
}

}  // namespace
