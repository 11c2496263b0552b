// The tool as its main runs it, against the site named by its first argument, with its window
// closed from outside while a worker is at work. The second argument says when:
//   a number      that many milliseconds after the window opened
//   "listing"     as soon as the first search has listed its first row, while it lists the rest
// It reports on standard output when it closes the window (on the steady clock, in nanoseconds,
// with the rows listed by then) and when the exit routines run.

#include <unistd.h>

#include <QCoreApplication>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>

#include "app/start_up.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/threads/program_end.h"
#include "search/control_names.h"
#include "search/shared_state.h"
#include "tests/support/tool_test_support.h"

namespace {

void say(const std::string& line) {
  std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
}

// Registered before the program's own exit routine, so it runs after it.
void report_exit() {
  say("exit routine ran, link [" + selected_link_copy() + "]");
}

int listed_rows() {
  auto* list = qobject_cast<QTableWidget*>(control_object(hit_list()));
  return list != nullptr ? list->rowCount() : 0;
}

std::string close_when;

void close_the_window() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  say("closing at " + std::to_string(std::chrono::nanoseconds(now).count()) + " with " +
      std::to_string(listed_rows()) + " rows listed");
  if (QWidget* window = main_window_widget()) window->close();
}

void close_at_the_chosen_moment() {
  auto* application = QCoreApplication::instance();
  if (close_when != "listing") {
    QTimer::singleShot(std::stoi(close_when), application, close_the_window);
    return;
  }
  auto* poll = new QTimer(application);
  QObject::connect(poll, &QTimer::timeout, [poll] {
    if (listed_rows() == 0) return;
    poll->stop();
    close_the_window();
  });
  poll->start(1);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(close_at_the_chosen_moment)

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  point_search_site_at(argv[1]);
  close_when = argv[2];
  store_selected_link("http://127.0.0.1/d/left-over/");
  register_exit_routine(report_exit);
  end_program(start_up());
}
