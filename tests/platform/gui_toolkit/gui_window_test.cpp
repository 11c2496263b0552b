/*
 * Drives the sample window through the toolkit's calls and checks a set of behaviours. The created
 * event fires once. Each control's event reaches its handler. The timer ticks until the window
 * closes, and a label repaints with no remnant of its old text. The tests also cover how
 * wait_dispatching_events and run_message_loop behave on the window's thread and on a worker.
 * Every test opens the sample window itself, and most read event counters from sample_events().
 * Controls are looked up by name through control_object and cast to their Qt type.
 */
#include "platform/gui_toolkit/gui_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "tests/support/sample_window.h"
#include "tests/support/window_waits.h"
#include "text/gbk_literal.h"

namespace {

using namespace std::chrono_literals;

class GuiWindow : public testing::Test {
 protected:
  // Closing here instead of at the end of each test means a failed assertion still leaves no
  // window open for the next test; main_window_widget() is null once the window has closed.
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
  }

  template <typename Widget>
  static Widget* control(const Text& name) {
    // qobject_cast gives null when the object is not a Widget, so asking for the wrong type shows
    // up as a null pointer rather than a bad cast.
    return qobject_cast<Widget*>(control_object(name));
  }
};

TEST_F(GuiWindow, CreatedFiresOnceWhenEveryControlExists) {
  open_sample_window();
  EXPECT_EQ(sample_events().created, 1);
  // The edit already holds its text when the created handler runs, which shows that created waits
  // until the controls exist.
  EXPECT_EQ(sample_events().edit_text_when_created, "关键词"_gbk);
  // The pause gives any late second firing time to arrive before the count is checked again.
  QTest::qWait(50);
  EXPECT_EQ(sample_events().created, 1);
}

TEST_F(GuiWindow, EachControlsEventReachesItsHandler) {
  open_sample_window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window_widget()));
  auto* label = control<QLabel>(sample_label);
  auto* button = control<QPushButton>(sample_button);
  auto* list = control<QTableWidget>(sample_list);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(sample_events().button_clicked, 1);

  QTest::mousePress(label, Qt::LeftButton);
  QTest::mouseRelease(label, Qt::LeftButton);
  EXPECT_EQ(sample_events().label_pressed, 1);
  // Only the left button counts as a press, so a right press and release leaves the count at 1.
  QTest::mousePress(label, Qt::RightButton);
  QTest::mouseRelease(label, Qt::RightButton);
  EXPECT_EQ(sample_events().label_pressed, 1);

  // The double-click counts wherever it lands in the list, rows or not.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(250, 120));
  EXPECT_EQ(sample_events().list_double_clicked, 1);
  // A right-button double-click is ignored in the same way.
  QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, QPoint(250, 120));
  EXPECT_EQ(sample_events().list_double_clicked, 1);

  // The clicks do not fire created again, and with no period given to open_sample_window the timer
  // produced no ticks.
  EXPECT_EQ(sample_events().created, 1);
  EXPECT_EQ(sample_events().ticks, 0);
}

TEST_F(GuiWindow, TimerTicksEveryPeriodUntilTheClose) {
  // 40 is the timer period in milliseconds, as the interval() check below confirms.
  open_sample_window(40);
  auto* timer = control<QTimer>(sample_timer);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 40);
  EXPECT_TRUE(timer->isActive());
  // Three ticks at 40 ms take about 120 ms; the 5000 ms is only a ceiling for slow machines.
  EXPECT_TRUE(QTest::qWaitFor([] { return sample_events().ticks >= 3; }, 5000));

  main_window_widget()->close();
  const int ticks_at_close = sample_events().ticks;
  // 200 ms is five periods, so a timer left running after the close would have moved the count.
  QTest::qWait(200);
  EXPECT_EQ(sample_events().ticks, ticks_at_close);
}

// The label's part of the window as the backing store holds it, that is, as last painted.
QImage painted_label(QLabel* label) {
  QWidget* window = label->window();
  // Converting to RGB32 makes pixel() comparable with qRgb values; the copy cuts out the label's
  // rectangle at its offset within the window.
  const QImage whole =
      window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  return whole.copy(QRect(label->mapTo(window, QPoint(0, 0)), label->size()));
}

TEST_F(GuiWindow, LabelDrawsOnlyItsTextAndLeavesNoTraceOfTheOld) {
  open_sample_window();
  QWidget* window = main_window_widget();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* label = control<QLabel>(sample_label);
  const QRgb background = window->palette().color(QPalette::Window).rgb();
  const QRgb red = qRgb(255, 0, 0);

  // The pause lets the first paint land before the label is grabbed.
  QTest::qWait(50);
  const QImage before = painted_label(label);
  int red_pixels = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) red_pixels += before.pixel(x, y) == red;
  }
  // More than 50 exactly red pixels shows the label's red text was painted before its text and
  // colour change.
  ASSERT_GT(red_pixels, 50);

  set_control_text(sample_label, "透"_gbk);
  // Colour 0 gives the black glyph that the checks below expect.
  set_control_text_colour(sample_label, 0);
  QTest::qWait(50);
  const QImage after = painted_label(label);
  // One black glyph at the left; nothing red anywhere, and only the window beneath to its right.
  const int glyph_end = label->fontMetrics().horizontalAdvance(QString::fromUtf8("透")) + 2;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      const QRgb pixel = after.pixel(x, y);
      // Strongly red and weakly green catches the old text's antialiased edges too, not only pure
      // red pixels.
      ASSERT_FALSE(qRed(pixel) > 128 && qGreen(pixel) < 100) << x << "," << y;
      if (x >= glyph_end) {
        ASSERT_EQ(pixel, background) << x << "," << y;
      }
    }
  }
}

TEST_F(GuiWindow, WaitKeepsEventsFlowingForItsWholeTime) {
  open_sample_window(40);
  std::atomic<int> row{-2};
  // -2 marks that the worker has stored no result yet; add_row runs on the worker, and the final
  // check expects 0, the list's first row.
  WindowWorker worker("row adder", [&row] { row = add_row(sample_list); });
  const auto start = std::chrono::steady_clock::now();
  // On the window's thread with the window open, the wait runs its full 400 ms while still
  // handling the worker's call and the timer's ticks.
  wait_dispatching_events(400);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  // A zero timeout only asks whether the worker is already done, which proves its call was served
  // during the wait.
  EXPECT_TRUE(worker.finished_within(0ms)) << "the worker's call was not carried out in the wait";
  EXPECT_GE(sample_events().ticks, 1);
  // Waiting for the worker to finish comes before row is read.
  ASSERT_TRUE(worker.finished_within(10s));
  EXPECT_EQ(row, 0);
}

TEST_F(GuiWindow, WaitEndsWhenTheWindowCloses) {
  open_sample_window();
  // The window closes 100 ms in, well inside the 10 s wait, so a wait that did not end early would
  // fail the 5 s bound.
  QTimer::singleShot(100, main_window_widget(), &QWidget::close);
  const auto start = std::chrono::steady_clock::now();
  wait_dispatching_events(10000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(main_window_widget(), nullptr);
}

// On the window's thread the wait would end at once with no window open, and early when the
// window closes; on a worker neither cuts it short.
TEST_F(GuiWindow, WaitOnAWorkerSleepsItsWholeTimeWhateverTheWindowDoes) {
  constexpr int wait_milliseconds = 300;
  std::atomic<bool> waiting{false};
  std::chrono::steady_clock::duration waited{};
  auto wait_on_a_worker = [&] {
    const auto start = std::chrono::steady_clock::now();
    // The flag tells the window's thread that the worker has begun waiting, so the close below
    // lands during the worker's wait.
    waiting = true;
    wait_dispatching_events(wait_milliseconds);
    waited = std::chrono::steady_clock::now() - start;
  };

  {
    WindowWorker before_any_window("waiter with no window open", wait_on_a_worker);
    // The worker must have finished before waited is read after the block.
    ASSERT_TRUE(before_any_window.finished_within(10s));
  }
  EXPECT_GE(waited, std::chrono::milliseconds(wait_milliseconds)) << "with no window open";

  open_sample_window();
  waiting = false;
  WindowWorker across_the_close("waiter across the close", wait_on_a_worker);
  // Keeping events flowing on the window's thread lets the window stay responsive until the worker
  // is inside its wait.
  ASSERT_TRUE(events_flow_until([&] { return waiting.load(); }, 10s));
  main_window_widget()->close();
  ASSERT_TRUE(across_the_close.finished_within(10s));
  EXPECT_GE(waited, std::chrono::milliseconds(wait_milliseconds)) << "across the window's close";
}

TEST_F(GuiWindow, MessageLoopRunsUntilTheWindowCloses) {
  open_sample_window(40);
  // The loop's own timer ticks close the window once three have arrived.
  QWidget* window = main_window_widget();
  // Parenting the timer to the window ties its lifetime to the window's.
  auto* closer = new QTimer(window);
  QObject::connect(closer, &QTimer::timeout, [window] {
    if (sample_events().ticks >= 3) window->close();
  });
  closer->start(10);
  // The 20 s close is a fallback only, so a loop that missed the ticks still ends and fails the 15
  // s check instead of hanging.
  QTimer::singleShot(20000, window, &QWidget::close);
  const auto start = std::chrono::steady_clock::now();
  // The loop returns once the window has closed.
  run_message_loop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_EQ(main_window_widget(), nullptr);
  EXPECT_GE(sample_events().ticks, 3);
  // With no window open there is no loop to run.
  run_message_loop();
}

}  // namespace
