// Presses and double-clicks on the sample window as the display delivers them: a quick second
// press reaches Qt as a double-click, after a press and a release.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <vector>

#include "platform/gui_controls.h"
#include "platform/gui_qt.h"
#include "platform/gui_window.h"
#include "tests/support/sample_window.h"
#include "tests/support/window_system_mouse.h"

namespace {

class GuiClicks : public testing::Test {
 protected:
  // Closes the main window after each test; a null widget means no window is open and nothing is
  // closed.
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
  }

  [[nodiscard]] static bool sample_window_opened() {
    open_sample_window();
    // Waits until the window is exposed before any press is sent; a false result fails the
    // caller's ASSERT.
    return QTest::qWaitForWindowExposed(main_window_widget());
  }
};

TEST_F(GuiClicks, EveryLeftPressOnALabelRunsItsHandlerHoweverQuickly) {
  struct Case {
    const char* name;
    int presses;
    Qt::MouseButton button;
    int handled;
  };
  // The right-button row expects zero, because only left presses count; each quick left press
  // counts, including the second press of a double-click.
  const Case cases[] = {
      {"one press", 1, Qt::LeftButton, 1},
      {"a double-click", 2, Qt::LeftButton, 2},
      {"three quick presses", 3, Qt::LeftButton, 3},
      {"a right-button double-click", 2, Qt::RightButton, 0},
  };
  for (const Case& one : cases) {
    // The window is opened anew for each case before its presses are sent and its count is read.
    ASSERT_TRUE(sample_window_opened());
    auto* label = qobject_cast<QLabel*>(control_object(sample_label));
    ASSERT_NE(label, nullptr);
    const QPoint centre = label->rect().center();
    // Sends the given number of presses, all at the label's centre in the label's own coordinates,
    // in quick succession.
    click_quickly(label, std::vector<QPoint>(static_cast<std::size_t>(one.presses), centre),
                  one.button);
    EXPECT_EQ(sample_events().label_pressed, one.handled) << one.name;
  }
}

}  // namespace
