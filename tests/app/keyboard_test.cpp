// The main window driven from the keyboard alone, with keys as the display delivers them, against
// a demo site that lists three hits a page.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/publisher.h"
#include "demo-site/site_content.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/demo_site_window.h"
#include "tests/support/tool_test_support.h"
#include "tests/support/window_system_keys.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

const std::string du_zhan = "毒战";
constexpr int hits_per_page = 3;

std::string magnet_of_hit(int index) {
  return demo_site_magnet(du_zhan, 1, index);
}

template <typename Widget = QWidget>
Widget* control(const Text& name) {
  return qobject_cast<Widget*>(control_object(name));
}

const Text& listed_status() {
  return "双击表项 立即解析磁力链接"_gbk;
}

class Keyboard : public DemoSiteWindowTest {
 protected:
  Keyboard() : DemoSiteWindowTest(hits_per_page) {}

  // Opens the window, waits for the first search to list its rows, and gives it the keyboard.
  [[nodiscard]] static bool window_opened_with_first_page() {
    create_main_window();
    return QTest::qWaitForWindowExposed(main_window_widget()) && window_has_the_keyboard() &&
           dispatch_until([] { return recorded_statuses().size() == 3; });
  }

  // The offscreen platform gives the keyboard to no window when a popup menu closes, where a
  // desktop's window manager gives it back to the window; a test gives it back itself.
  [[nodiscard]] static bool window_has_the_keyboard() {
    main_window_widget()->windowHandle()->requestActivate();
    return QTest::qWaitForWindowActive(main_window_widget());
  }

  // Waits for the resolution or search started by the last key to end with `status`.
  [[nodiscard]] static bool statuses_end_with(const Text& status, std::size_t after) {
    return dispatch_until([&] {
      const std::vector<Text> statuses = recorded_statuses();
      return statuses.size() > after && statuses.back() == status;
    });
  }

  std::vector<ListedRow> rows_of(const std::string& keyword, int page = 1) const {
    return demo_site_rows(keyword, page, address, hits_per_page);
  }
};

TEST_F(Keyboard, EnterInTheBoxSearchesTheTypedKeywordAndKeepsTheFocus) {
  struct Case {
    const char* keyword;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"river", Qt::Key_Return, Qt::NoModifier},
      {"lake", Qt::Key_Enter, Qt::KeypadModifier},
  };
  ASSERT_TRUE(window_opened_with_first_page());
  auto* box = control<QLineEdit>(keyword_box());
  box->setFocus();
  for (const Case& one : cases) {
    press_key(Qt::Key_A, Qt::ControlModifier);
    type_keys(one.keyword);
    ASSERT_EQ(box->text(), QString(one.keyword));
    const std::size_t before = recorded_statuses().size();
    press_key(one.key, one.modifiers);
    ASSERT_TRUE(statuses_end_with(listed_status(), before)) << one.keyword;
    EXPECT_EQ(listed_rows(), rows_of(one.keyword)) << one.keyword;
    EXPECT_EQ(QApplication::focusWidget(), box) << one.keyword;
  }
}

// Each case searches a keyword of its own, so its rows show that its key pressed the button.
TEST_F(Keyboard, EnterAndSpacePressTheFocusedSearchButton) {
  struct Case {
    const char* keyword;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"alpha", Qt::Key_Return, Qt::NoModifier},
      {"beta", Qt::Key_Enter, Qt::KeypadModifier},
      {"gamma", Qt::Key_Space, Qt::NoModifier},
  };
  ASSERT_TRUE(window_opened_with_first_page());
  QSignalSpy clicks(control<QAbstractButton>(search_button()), &QAbstractButton::clicked);
  for (const Case& one : cases) {
    set_control_text(keyword_box(), one.keyword);
    control(search_button())->setFocus();
    const std::size_t before = recorded_statuses().size();
    press_key(one.key, one.modifiers);
    ASSERT_TRUE(statuses_end_with(listed_status(), before)) << one.keyword;
    EXPECT_EQ(listed_rows(), rows_of(one.keyword)) << one.keyword;
  }
  EXPECT_EQ(clicks.count(), 3);
}

// The paging button and the two labels, each reached by Tab from the control before it.
TEST_F(Keyboard, TabReachesThePagingButtonAndTheLabelsAndEnterOrSpacePressesThem) {
  ASSERT_TRUE(window_opened_with_first_page());
  control(hit_list())->setFocus();

  press_key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), control(hint_label()));
  press_key(Qt::Key_Return);
  EXPECT_EQ(current_page, 2);
  EXPECT_EQ(listed_rows().size(), 2u * hits_per_page);

  press_key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), control(next_page_button()));
  press_key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(current_page, 3);
  EXPECT_EQ(listed_rows(), rows_of(du_zhan, 3));

  press_key(Qt::Key_Tab);
  press_key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), control(advert_label()));
  press_key(Qt::Key_Space);
  ASSERT_TRUE(dispatch_until([] { return !recorded_opened_urls().empty(); }));
  EXPECT_EQ(recorded_opened_urls(), std::vector<std::string>{gbk_to_utf8(publisher_address)});
}

TEST_F(Keyboard, EnterOnTheListOpensTheCurrentRowAloneAsADoubleClickDoes) {
  struct Case {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> moves;  // from row 0, selected
    int opened;
  };
  const Case cases[] = {
      {"down to the second row", {{Qt::Key_Down, Qt::NoModifier}}, 1},
      {"three rows selected, the last current",
       {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
       2},
      {"back up to the first row", {{Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}}, 0},
  };
  ASSERT_TRUE(window_opened_with_first_page());
  auto* list = control<QTableWidget>(hit_list());
  list->setFocus();
  list->setCurrentCell(0, 0);
  for (const Case& one : cases) {
    for (const auto& [key, modifiers] : one.moves) press_key(key, modifiers);
    const std::size_t before = recorded_statuses().size();
    press_key(Qt::Key_Return);
    EXPECT_EQ(selected_rows(hit_list()), std::vector<int>{one.opened}) << one.name;
    ASSERT_TRUE(statuses_end_with("解析完毕，已经打开磁力链接"_gbk, before)) << one.name;
    EXPECT_EQ(recorded_opened_urls().back(), magnet_of_hit(one.opened)) << one.name;
  }
  EXPECT_EQ(recorded_opened_urls().size(), std::size(cases));
}

TEST_F(Keyboard, TheMenuKeyAndShiftF10OpenTheRowMenuBelowTheCurrentRow) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"menu key", Qt::Key_Menu, Qt::NoModifier},
      {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
  };
  ASSERT_TRUE(window_opened_with_first_page());
  auto* list = control<QTableWidget>(hit_list());
  list->setFocus();
  list->setCurrentCell(1, 0);
  list->clearSelection();
  for (const Case& one : cases) {
    press_key(one.key, one.modifiers);
    auto* menu = list->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr) << one.name;
    ASSERT_TRUE(menu->isVisible()) << one.name;
    QStringList entries;
    for (const QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(
        entries,
        QStringList({QString::fromUtf8("打开磁力链接"), QString::fromUtf8("复制磁力链接"),
                     QString::fromUtf8("复制下站地址"), QString::fromUtf8("在浏览器中打开详情页")}))
        << one.name;
    // The current row, selected for the menu since nothing was, sits just above the menu.
    EXPECT_EQ(selected_rows(hit_list()), std::vector<int>{1}) << one.name;
    const QRect row = list->visualRect(list->model()->index(1, 0));
    EXPECT_EQ(menu->pos().y(), list->viewport()->mapToGlobal(row.bottomLeft()).y()) << one.name;
    // Esc closes the menu, not the window.
    press_key(Qt::Key_Escape);
    EXPECT_TRUE(dispatch_until([menu] { return !menu->isVisible(); })) << one.name;
    ASSERT_NE(main_window_widget(), nullptr) << one.name;
    ASSERT_TRUE(window_has_the_keyboard());
  }
}

}  // namespace
