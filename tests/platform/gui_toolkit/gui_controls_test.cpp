/*
 * Drives the toolkit's control functions against a sample window: texts as GBK or UTF-8, colours,
 * list rows and cells, the clipboard, and the helpers that run work off the window's thread. SetUp
 * opens the sample window and TearDown closes it. Many cases repeat the same calls from
 * WindowWorker threads to check three things: worker calls take effect in the order issued, no row
 * is ever seen half written, and the window still handles its own events meanwhile. The last cases
 * close the window mid-work and check that operations then return at once with empty or -1 results
 * and that blocked workers are let go.
 */
#include "platform/gui_toolkit/gui_controls.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui_toolkit/control_gate.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/list_columns.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"
#include "tests/support/sample_window.h"
#include "tests/support/window_waits.h"
#include "text/gbk_literal.h"

namespace {

using namespace std::chrono_literals;

class GuiControls : public testing::Test {
 protected:
  void SetUp() override { open_sample_window(); }
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
  }

  // Looks the list up on each call; the cast yields null if the name belongs to another kind of
  // control.
  static QTableWidget* list() { return qobject_cast<QTableWidget*>(control_object(sample_list)); }
};

// Holds back every call queued for the window's thread, and tells when one has come.
class QueuedCallsHeldBack : public QObject {
 public:
  // Installed on the application instance, so it sees the events of every object, including the
  // queued calls that workers post.
  QueuedCallsHeldBack() { QCoreApplication::instance()->installEventFilter(this); }
  bool held_one() const { return held_one_; }

 protected:
  // Qt delivers queued invocations as QEvent::MetaCall; returning true swallows such an event so
  // the call is never carried out, while every other event passes through.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MetaCall) return false;
    held_one_ = true;
    return true;
  }

 private:
  bool held_one_ = false;
};

TEST_F(GuiControls, TextsTravelAsGbkBothWays) {
  struct Case {
    Text control;
    Text text;
    QString shown;
  };
  // The last case embeds a NUL at index 2 of a five-byte text; the control shows only ab, so
  // reading it back gives the GBK of the shown text, not the five bytes.
  const Case cases[] = {
      {sample_label, "双击表项 立即解析磁力链接"_gbk,
       QString::fromUtf8("双击表项 立即解析磁力链接")},
      {sample_label, Text(), QString()},
      {sample_edit_box, "现正为第（2）页"_gbk, QString::fromUtf8("现正为第（2）页")},
      {sample_button, "搜  索"_gbk, QString::fromUtf8("搜  索")},
      {sample_edit_box, Text("ab\0cd", 5), QStringLiteral("ab")},
  };
  for (const Case& c : cases) {
    set_control_text(c.control, c.text);
    QObject* control = control_object(c.control);
    EXPECT_EQ(control->property("text").toString(), c.shown) << c.control;
    EXPECT_EQ(control_text(c.control), gbk_text(c.shown)) << c.control;
  }
}

TEST_F(GuiControls, TextsGbkCannotHoldTravelWholeInUtf8) {
  // These texts are written and read through UTF-8; the empty string is included as well.
  const std::string texts[] = {"기생충", "Æon Flux 🎬", "毒战", ""};
  for (const std::string& text : texts) {
    for (const Text& control : {sample_edit_box, sample_label, sample_button}) {
      set_control_text_utf8(control, text);
      EXPECT_EQ(control_object(control)->property("text").toString(), QString::fromStdString(text))
          << control;
      EXPECT_EQ(control_text_utf8(control), text) << control;
    }
  }
  // The same text read as GBK loses what GBK cannot hold.
  set_control_text_utf8(sample_edit_box, "기생충 毒战");
  // Each of the three Korean characters becomes one question mark, while the space and the Chinese
  // characters survive.
  EXPECT_EQ(control_text(sample_edit_box), "??? 毒战"_gbk);
  // From a worker, as from the window's thread.
  std::string read_on_worker;
  // read_on_worker is captured by reference and checked right after, so run_on_worker must have
  // finished the work before it returns.
  run_on_worker([&] {
    set_control_text_utf8(sample_label, "Æ");
    read_on_worker = control_text_utf8(sample_label);
  });
  EXPECT_EQ(read_on_worker, "Æ");
}

TEST_F(GuiControls, OneStepRunsWithNoEventHandledInBetween) {
  // A timer due at once would run between two separate calls from a worker; inside one step it
  // waits until the step is over.
  std::vector<std::string> order;
  run_on_worker([&] {
    run_as_one_step([&] {
      // A zero-delay timer is posted inside the step; if the window handled events between the two
      // calls, it would run before the read.
      QTimer::singleShot(0, [&] { order.push_back("timer"); });
      set_control_text(sample_label, "a"_gbk);
      // The sleep widens the gap between the two writes, so a timer would have fired there if
      // events ran between them.
      std::this_thread::sleep_for(50ms);
      set_control_text(sample_label, "b"_gbk);
      order.push_back(control_text(sample_label));
    });
  });
  // Lets the window's events run until both entries exist or five seconds pass; the timer can only
  // push its entry here.
  events_flow_until([&] { return order.size() == 2; }, 5s);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "timer"}));
}

TEST_F(GuiControls, ColourNumberHoldsRedGreenAndBlue) {
  // Red sits in the low byte, green in the next and blue in the third: 41 + 35*256 + 190*65536
  // gives QColor(41, 35, 190).
  set_control_text_colour(sample_label, 41 + 256 * 35 + 65536 * 190);
  auto* label = qobject_cast<QLabel*>(control_object(sample_label));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(41, 35, 190));
  // 0xFFFFFF sets all three bytes to 255, which is white.
  set_control_text_colour(sample_label, 0xFFFFFF);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
}

TEST_F(GuiControls, RowsAndCells) {
  // add_row returns the new row's index, counting from zero.
  EXPECT_EQ(add_row(sample_list), 0);
  EXPECT_EQ(add_row(sample_list), 1);
  set_cell_text(sample_list, 1, 0, "标题"_gbk);
  set_cell_text(sample_list, 1, 1, "http://127.0.0.1/详情"_gbk);
  EXPECT_EQ(cell_text(sample_list, 1, 0), "标题"_gbk);
  EXPECT_EQ(cell_text(sample_list, 1, 1), "http://127.0.0.1/详情"_gbk);
  // A cell that was never written reads as an empty Text.
  EXPECT_EQ(cell_text(sample_list, 0, 1), Text());
  EXPECT_EQ(list()->item(1, 1)->text(), QString::fromUtf8("http://127.0.0.1/详情"));

  // Cells outside the list are neither written nor read.
  for (auto [row, column] : {std::pair{2, 0}, {-1, 0}, {0, 2}, {0, -1}}) {
    set_cell_text(sample_list, row, column, "x"_gbk);
    EXPECT_EQ(cell_text(sample_list, row, column), Text()) << row << "," << column;
  }
  // Still two rows, so the write at row 2 did not grow the list.
  EXPECT_EQ(list()->rowCount(), 2);

  EXPECT_EQ(selected_row(sample_list), -1);
  list()->selectRow(1);
  EXPECT_EQ(selected_row(sample_list), 1);

  // Clearing the rows also clears the selection, and numbering starts again from zero.
  delete_all_rows(sample_list);
  EXPECT_EQ(list()->rowCount(), 0);
  EXPECT_EQ(selected_row(sample_list), -1);
  EXPECT_EQ(add_row(sample_list), 0);
}

TEST_F(GuiControls, AWorkerListsWholeRowsInOrderAndNoneIsSeenHalfWritten) {
  // Three columns with widths; row_of gives four cells, so the fourth has no column to land in.
  set_list_columns(sample_list, {{"标题"_gbk, 100}, {"链接"_gbk, 100}, {"大小"_gbk, 60}});
  constexpr int row_count = 300;
  // Sizes whose keys sort the other way than their texts.
  auto row_of = [](int i) {
    const Text title = "标题"_gbk + std::to_string(i);
    return ListRow{{{title, std::nullopt},
                    {"链接"_gbk + std::to_string(i), std::nullopt},
                    {std::to_string(i), std::uint64_t(row_count - i)},
                    {"多余"_gbk, std::nullopt}},
                   "magnet:"_gbk + title};
  };
  // The window's thread looks at the list between the worker's calls, as often as it can.
  std::atomic<int> half_written = 0;
  QTimer watcher;
  // A row counts as half written when its size cell or its hidden text is empty; seeing one would
  // mean the window's thread ran between the parts of one add_whole_row.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (int row = 0; row < list()->rowCount(); ++row) {
      if (list()->item(row, 2)->text().isEmpty() || row_hidden_text(sample_list, row).empty()) {
        half_written++;
      }
    }
  });
  // An interval of zero makes the timer fire whenever the window's thread has no other event
  // pending.
  watcher.start(0);
  std::vector<int> answered;
  // The returned indices are collected to show that each call returns its own row, in order.
  run_on_worker([&] {
    for (int i = 0; i < row_count; ++i) answered.push_back(add_whole_row(sample_list, row_of(i)));
  });
  watcher.stop();

  EXPECT_EQ(half_written, 0);
  ASSERT_EQ(list()->rowCount(), row_count);
  for (int i = 0; i < row_count; ++i) {
    const ListRow row = row_of(i);
    EXPECT_EQ(answered[static_cast<std::size_t>(i)], i);
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(cell_text(sample_list, i, column), row.cells[static_cast<std::size_t>(column)].text)
          << "row " << i << ", column " << column;
    }
    EXPECT_EQ(row_hidden_text(sample_list, i), row.hidden_text);
    // The vertical header shows the row's title; qt_text converts the GBK title for the
    // comparison.
    EXPECT_EQ(list()->verticalHeaderItem(i)->text(), qt_text(row.cells[0].text));
  }
  // The keys went with the cells: sorted by size, the rows come last first.
  list()->sortItems(2);
  EXPECT_EQ(cell_text(sample_list, 0, 0), row_of(row_count - 1).cells[0].text);
  EXPECT_EQ(row_hidden_text(sample_list, 0), row_of(row_count - 1).hidden_text);

  // A row of fewer cells than columns leaves the others empty; a list of no such name, none.
  EXPECT_EQ(add_whole_row(sample_list, {{{"只有标题"_gbk, std::nullopt}}, Text()}), row_count);
  EXPECT_EQ(cell_text(sample_list, row_count, 0), "只有标题"_gbk);
  EXPECT_EQ(cell_text(sample_list, row_count, 1), Text());
  EXPECT_EQ(row_hidden_text(sample_list, row_count), Text());
  // The label is not a list, so the call returns -1 and adds nothing.
  EXPECT_EQ(add_whole_row(sample_label, row_of(0)), -1);
}

TEST_F(GuiControls, NamesOfOtherKindsOrNoControlChangeNothing) {
  EXPECT_EQ(add_row(sample_label), -1);
  EXPECT_EQ(selected_row(sample_edit_box), -1);
  EXPECT_EQ(cell_text(sample_button, 0, 0), Text());
  EXPECT_EQ(control_text(sample_list), Text());
  EXPECT_EQ(control_text("无此控件"_gbk), Text());
  set_control_text("无此控件"_gbk, "x"_gbk);
  set_control_text_colour("无此控件"_gbk, 255);
  delete_all_rows(sample_edit_box);
  // The edit box keeps the text it had when the window opened; clearing rows on it changed
  // nothing.
  EXPECT_EQ(control_text(sample_edit_box), "关键词"_gbk);
}

TEST_F(GuiControls, WorkersSeeEachOperationTakeEffectInTheOrderIssued) {
  constexpr int worker_count = 4;
  constexpr int rows_per_worker = 150;
  std::atomic<int> mismatches{0};
  std::vector<WindowWorker> workers;
  for (int worker = 0; worker < worker_count; ++worker) {
    // Each worker interleaves appending a row, filling both of its cells and writing the label
    // with the other workers; the row index it was given must still hold its own title when read
    // back.
    workers.emplace_back("writer " + std::to_string(worker), [worker, &mismatches] {
      for (int i = 0; i < rows_per_worker; ++i) {
        const Text title = std::to_string(worker) + "-" + std::to_string(i);
        const int row = add_row(sample_list);
        set_cell_text(sample_list, row, 0, title);
        set_cell_text(sample_list, row, 1, "链接"_gbk + title);
        set_control_text(sample_label, title);
        if (cell_text(sample_list, row, 0) != title) mismatches++;
      }
    });
  }
  for (WindowWorker& worker : workers) ASSERT_TRUE(worker.finished_within(60s)) << worker.name();

  EXPECT_EQ(mismatches, 0);
  ASSERT_EQ(list()->rowCount(), worker_count * rows_per_worker);
  // Holds the next i expected from each worker: titles must appear down the list in rising i per
  // worker, so each worker's rows keep the order it issued them even though the workers
  // interleave.
  std::vector<int> next_of_worker(worker_count, 0);
  for (int row = 0; row < list()->rowCount(); ++row) {
    const Text title = cell_text(sample_list, row, 0);
    // stoi stops at the '-', so the title 2-17 gives worker 2, and the text after the '-' gives i
    // = 17.
    const int worker = std::stoi(title);
    const int i = std::stoi(title.substr(title.find('-') + 1));
    EXPECT_EQ(i, next_of_worker[worker]) << "row " << row;
    next_of_worker[worker] = i + 1;
    EXPECT_EQ(cell_text(sample_list, row, 1), "链接"_gbk + title);
  }
}

TEST_F(GuiControls, TheWindowKeepsAnsweringWhileWorkersWriteWithoutPause) {
  // The workers write until the window's thread has answered a timer, so the window's other
  // events must get their turn between the writes, and soon.
  constexpr int worker_count = 3;
  std::atomic<bool> timer_answered = false;
  const auto timer_due = std::chrono::steady_clock::now() + 50ms;
  std::chrono::steady_clock::time_point answered_at;
  // Fires on the main window's thread 50 ms from now; the time it is answered is compared with
  // timer_due.
  QTimer::singleShot(50, main_window_widget(), [&] {
    answered_at = std::chrono::steady_clock::now();
    timer_answered = true;
  });
  std::atomic<int> writes = 0;
  std::vector<WindowWorker> workers;
  for (int worker = 0; worker < worker_count; ++worker) {
    workers.emplace_back("writer without pause " + std::to_string(worker), [&] {
      // The workers loop until the timer sets the flag; if the writes starved the window's events,
      // they would run on until the 30 s limit.
      while (!timer_answered) {
        set_control_text(sample_label, "行"_gbk);
        writes++;
      }
    });
  }
  for (WindowWorker& worker : workers) {
    ASSERT_TRUE(worker.finished_within(30s)) << "the timer never got its turn";
  }
  EXPECT_GT(writes, 0);
  // Being less than a second late shows that the window handled its timer in among the writes.
  EXPECT_LT(answered_at - timer_due, 1s);
}

TEST_F(GuiControls, AListFilledByAWorkerIsPaintedAgainOnceTheRowsStop) {
  // Rows one call at a time, and rows in steps of ten, as a search lists them.
  std::atomic<int> steps_painted_while_written = 0;
  const std::function<void()> fillers[] = {
      [] {
        for (int i = 0; i < 50; ++i) {
          const int row = add_row(sample_list);
          set_cell_text(sample_list, row, 0, std::to_string(i));
        }
      },
      [&steps_painted_while_written] {
        for (int step = 0; step < 5; ++step) {
          // Each step adds ten rows; any step that finds painting still enabled inside it is
          // counted.
          run_as_one_step([&] {
            for (int i = 0; i < 10; ++i) {
              add_whole_row(sample_list, {{{"行"_gbk, std::nullopt}}, Text()});
            }
            if (list()->updatesEnabled()) steps_painted_while_written++;
          });
        }
      },
  };
  for (const std::function<void()>& filler : fillers) {
    WindowWorker worker("filler", filler);
    ASSERT_TRUE(worker.finished_within(30s));
    // Painting is held back while rows arrive, and must come back by itself afterwards.
    EXPECT_TRUE(events_flow_until([] { return list()->updatesEnabled(); }, 2s));
    EXPECT_TRUE(list()->viewport()->updatesEnabled());
  }
  EXPECT_EQ(steps_painted_while_written, 0);
  // Fifty rows come from each of the two fillers.
  EXPECT_EQ(list()->rowCount(), 100);
}

TEST_F(GuiControls, TheClipboardTakesGbkTextFromTheWindowsThreadOrAWorker) {
  copy_to_clipboard("magnet:?xt=urn:btih:0123&dn=演示资源"_gbk);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromUtf8("magnet:?xt=urn:btih:0123&dn=演示资源"));
  WindowWorker worker("clipboard writer", [] { copy_to_clipboard("未能打开"_gbk); });
  ASSERT_TRUE(worker.finished_within(10s));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("未能打开"));
}

TEST_F(GuiControls, WorkRunsOnAThreadOfItsOwnWhileTheWindowKeepsAnswering) {
  // The work ends only once the window's thread has answered a timer that fires meanwhile.
  std::promise<void> answered;
  QTimer::singleShot(50, main_window_widget(), [&] { answered.set_value(); });
  std::future<void> answer = answered.get_future();
  bool answered_in_time = false;
  bool ran_on_window_thread = true;
  // The work runs on a thread other than the window's, while the window keeps handling events;
  // that is what lets the timer fulfil the promise the work waits on. True means the work
  // finished.
  EXPECT_TRUE(run_while_dispatching_events([&] {
    ran_on_window_thread = on_window_thread();
    answered_in_time = answer.wait_for(10s) == std::future_status::ready;
  }));
  EXPECT_FALSE(ran_on_window_thread);
  EXPECT_TRUE(answered_in_time);

  // A worker's work runs where it is asked for.
  std::atomic<bool> ran_where_asked = false;
  // Called from a worker, the work runs on that worker's own thread.
  WindowWorker worker("work asked for on a worker", [&ran_where_asked] {
    std::thread::id ran_on;
    const bool returned =
        run_while_dispatching_events([&] { ran_on = std::this_thread::get_id(); });
    ran_where_asked = returned && ran_on == std::this_thread::get_id();
  });
  ASSERT_TRUE(worker.finished_within(10s));
  EXPECT_TRUE(ran_where_asked);
}

TEST_F(GuiControls, ClosingTheWindowEndsTheWaitForWorkStillRunning) {
  // The work owns what it touches: it goes on after the wait is over.
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> work_finished = finished->get_future();
  QTimer::singleShot(100, main_window_widget(), &QWidget::close);
  const auto start = std::chrono::steady_clock::now();
  // Returns false, because the close at 100 ms ends the wait while the work is still blocked on
  // released.
  EXPECT_FALSE(run_while_dispatching_events([released = release->get_future().share(), finished] {
    released.wait_for(20s);
    finished->set_value();
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The work has not finished yet and is still waiting for release.
  EXPECT_EQ(work_finished.wait_for(0s), std::future_status::timeout);
  release->set_value();
  EXPECT_EQ(work_finished.wait_for(10s), std::future_status::ready);

  // Once the window has closed, no work is started.
  bool ran = false;
  // With the window closed, the call returns false at once and the work never runs.
  EXPECT_FALSE(run_while_dispatching_events([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(GuiControls, AfterTheCloseEveryOperationReturnsAtOnceWithoutEffect) {
  set_control_text(sample_label, "旧"_gbk);
  // The clipboard text is set directly, so the check below shows that copy_to_clipboard after the
  // close left it alone.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  main_window_widget()->close();
  auto after_close = [] {
    set_control_text(sample_label, "新"_gbk);
    EXPECT_EQ(control_text(sample_label), Text());
    EXPECT_EQ(add_row(sample_list), -1);
    EXPECT_EQ(add_whole_row(sample_list, {{{"新"_gbk, std::nullopt}}, "magnet:"_gbk}), -1);
    EXPECT_EQ(cell_text(sample_list, 0, 0), Text());
    EXPECT_EQ(selected_row(sample_list), -1);
    delete_all_rows(sample_list);
    set_control_text_colour(sample_label, 255);
    copy_to_clipboard("新"_gbk);
  };
  // Runs once on the window's thread and once from a worker.
  after_close();
  WindowWorker worker("caller after the close", after_close);
  EXPECT_TRUE(worker.finished_within(5s));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

  const auto start = std::chrono::steady_clock::now();
  // Given 3000, yet it must return in under a second once the window is closed.
  wait_dispatching_events(3000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(GuiControls, ClosingLetsGoAWorkerThatWaitsForTheWindowThread) {
  // The worker's call reaches the window's thread but is never carried out there.
  QTableWidget* table = list();
  // Starts at -2, a value the check below does not expect from add_row, so any change shows that
  // the call returned.
  std::atomic<int> row{-2};
  // From here on, every queued call is swallowed, so the worker's add_row reaches the window's
  // thread and stays blocked.
  QueuedCallsHeldBack held_back;
  WindowWorker worker("row adder", [&row] { row = add_row(sample_list); });
  ASSERT_TRUE(events_flow_until([&] { return held_back.held_one(); }, 10s))
      << "the worker's call never reached the window's thread";
  EXPECT_EQ(row, -2) << "the worker's call returned while it was held back";
  main_window_widget()->close();
  ASSERT_TRUE(worker.finished_within(5s)) << "the close did not let the worker go";
  // Released by the close, the call reports -1 and no row was added.
  EXPECT_EQ(row, -1);
  EXPECT_EQ(table->rowCount(), 0);
}

TEST_F(GuiControls, WorkersBusyAcrossTheCloseEndWithoutHangOrCrash) {
  constexpr int worker_count = 4;
  std::atomic<int> busy_workers{0};
  std::vector<WindowWorker> workers;
  for (int worker = 0; worker < worker_count; ++worker) {
    workers.emplace_back("busy " + std::to_string(worker), [&busy_workers] {
      for (int i = 0; i < 3000; ++i) {
        const int row = add_row(sample_list);
        set_cell_text(sample_list, row, 0, "行"_gbk);
        add_whole_row(sample_list, {{{"行"_gbk, std::nullopt}, {"链接"_gbk, 1}}, "magnet:"_gbk});
        set_control_text(sample_label, control_text(sample_edit_box));
        // Every 64th pass clears the list, so it stays small while calls keep coming.
        if (i % 64 == 0) delete_all_rows(sample_list);
        // Each worker marks itself busy after eleven passes; the close is issued only once all
        // four have done so.
        if (i == 10) busy_workers++;
      }
    });
  }
  // The close comes while every worker is in the middle of its calls.
  ASSERT_TRUE(events_flow_until([&] { return busy_workers == worker_count; }, 30s));
  main_window_widget()->close();
  for (WindowWorker& worker : workers) EXPECT_TRUE(worker.finished_within(10s)) << worker.name();
}

}  // namespace
