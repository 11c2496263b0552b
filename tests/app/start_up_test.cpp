#include "app/start_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/threads/program_end.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/child_process.h"
#include "text/gbk_literal.h"

// start_up opens the program's one window, registers the program's exit routine and is followed
// by the program's exit, so each test runs it in a fresh copy of the test program and judges what
// that copy wrote and how it ended.

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr std::chrono::seconds program_limit{60};

// Runs start_up while another thread, as a user would, closes the window once it shows its
// keyword, and writes how start_up answered. The keyword can be read from another thread only
// while the window's thread dispatches events.
int start_up_closed_once_the_window_answers() {
  std::thread closer([] {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (control_text(keyword_box()) != "毒战"_gbk) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fputs("the window never showed its keyword\n", stderr);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          if (QWidget* window = main_window_widget()) window->close();
        },
        Qt::QueuedConnection);
  });
  const int answer = start_up();
  const bool window_closed = main_window_widget() == nullptr;
  std::fprintf(stderr, "start_up answered %d with the window %s\n", answer,
               window_closed ? "closed" : "still open");
  // A closer that still waits for the window's thread would wait for ever.
  if (window_closed) {
    closer.join();
  } else {
    closer.detach();
  }
  return answer;
}

void report_the_link_at_exit() {
  std::fprintf(stderr, "link at exit: [%s]\n", selected_link_copy().c_str());
}

TEST(StartUp, RunsTheWindowUntilItClosesAnswersZeroAndReleasesTheLinkAtExit) {
  if (!in_fresh_process()) {
    const std::string output = expect_passes_in_fresh_process(program_limit);
    EXPECT_THAT(output, HasSubstr("start_up answered 0 with the window closed\n"));
    EXPECT_THAT(output, HasSubstr("link at exit: []\n"));
    return;
  }
  store_selected_link("kept"_gbk);
  // Exit routines run latest first: this one runs after the one start_up registers.
  register_exit_routine(report_the_link_at_exit);
  end_program(start_up_closed_once_the_window_answers());
}

// A worker still busy with the controls when the window closes neither hangs nor crashes the
// program on its way out.
TEST(StartUp, ProgramEndsWhileAWorkerStillUsesTheControls) {
  if (!in_fresh_process()) {
    expect_passes_in_fresh_process(program_limit);
    return;
  }
  const Text list = hit_list();
  const Text status = status_label();
  std::thread([list, status] {
    for (;;) {
      const int row = add_row(list);
      set_cell_text(list, row, 0, status);
      set_control_text(status, cell_text(list, row, 0));
    }
  }).detach();
  end_program(start_up_closed_once_the_window_answers());
}

}  // namespace
