// Presses and double-clicks on the sample window as the display delivers them: a quick second
// press reaches Qt as a double-click, after a press and a release.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <vector>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "tests/support/list_places.h"
#include "tests/support/sample_window.h"
#include "tests/support/window_system_mouse.h"

namespace {

class GuiClicks : public testing::Test {
 protected:
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
  }

  [[nodiscard]] static bool sample_window_opened() {
    open_sample_window();
    return QTest::qWaitForWindowExposed(main_window_widget());
  }

  // The sample list with three rows, which leave blank space below them and right of the columns.
  static QTableWidget* list_with_three_rows() {
    for (int row = 0; row < 3; ++row) {
      add_row(sample_list);
      set_cell_text(sample_list, row, 0, "行"_gbk);
    }
    return qobject_cast<QTableWidget*>(control_object(sample_list));
  }
};

TEST_F(GuiClicks, EveryLeftPressOnALabelRunsItsHandlerHoweverQuickly) {
  struct Case {
    const char* name;
    int presses;
    Qt::MouseButton button;
    int handled;
  };
  const Case cases[] = {
      {"one press", 1, Qt::LeftButton, 1},
      {"a double-click", 2, Qt::LeftButton, 2},
      {"three quick presses", 3, Qt::LeftButton, 3},
      {"a right-button double-click", 2, Qt::RightButton, 0},
  };
  for (const Case& one : cases) {
    ASSERT_TRUE(sample_window_opened());
    auto* label = qobject_cast<QLabel*>(control_object(sample_label));
    ASSERT_NE(label, nullptr);
    const QPoint centre = label->rect().center();
    click_quickly(label, std::vector<QPoint>(static_cast<std::size_t>(one.presses), centre),
                  one.button);
    EXPECT_EQ(sample_events().label_pressed, one.handled) << one.name;
  }
}

// The handler reads the selection that the list shows once the double-click is over, wherever
// the second press lands: another row is selected by it, blank space selects nothing.
TEST_F(GuiClicks, TheListsDoubleClickHandlerReadsTheRowThatStaysSelected) {
  struct Case {
    const char* name;
    ListPlace first_press;
    ListPlace second_press;
    int selected;
  };
  const Case cases[] = {
      {"both presses on one row", ListPlace::row_1_centre, ListPlace::row_1_centre, 1},
      {"second press on the row below", ListPlace::row_0_bottom_edge, ListPlace::row_1_top_edge, 1},
      {"second press on the row above", ListPlace::row_1_top_edge, ListPlace::row_0_bottom_edge, 0},
      {"second press below the rows", ListPlace::last_row_bottom_edge, ListPlace::below_the_rows,
       -1},
      {"second press right of the columns", ListPlace::last_column_right_edge,
       ListPlace::right_of_the_columns, -1},
      {"both presses below the rows", ListPlace::below_the_rows, ListPlace::below_the_rows, -1},
  };
  for (const Case& one : cases) {
    ASSERT_TRUE(sample_window_opened());
    QTableWidget* list = list_with_three_rows();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->indexAt(place_in(list, ListPlace::below_the_rows)).isValid());
    ASSERT_FALSE(list->indexAt(place_in(list, ListPlace::right_of_the_columns)).isValid());
    // A row selected beforehand: a double-click in blank space must not act on it.
    click_quickly(list->viewport(), {list->visualRect(list->model()->index(2, 0)).center()});
    ASSERT_EQ(selected_row(sample_list), 2) << one.name;

    click_quickly(list->viewport(),
                  {place_in(list, one.first_press), place_in(list, one.second_press)});
    EXPECT_EQ(sample_events().list_double_clicked, 1) << one.name;
    EXPECT_EQ(sample_events().row_selected_when_double_clicked, one.selected) << one.name;
    EXPECT_EQ(selected_row(sample_list), one.selected) << one.name;
  }
}

TEST_F(GuiClicks, APressInTheListsBlankSpaceClearsTheSelectionAtOnce) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    ASSERT_TRUE(sample_window_opened());
    QTableWidget* list = list_with_three_rows();
    ASSERT_NE(list, nullptr);
    click_quickly(list->viewport(), {place_in(list, ListPlace::row_1_centre)});
    ASSERT_EQ(selected_row(sample_list), 1);

    const QPoint blank = place_in(list, ListPlace::below_the_rows);
    press_at(list->viewport(), blank, button);
    EXPECT_EQ(selected_row(sample_list), -1) << button;
    release_at(list->viewport(), blank, button);
    EXPECT_EQ(selected_row(sample_list), -1) << button;
    EXPECT_EQ(sample_events().list_double_clicked, 0) << button;
  }
}

}  // namespace
