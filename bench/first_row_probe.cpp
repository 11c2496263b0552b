// Opens the tool's window as the program does and prints, as nanoseconds of the system clock, the
// moment each start-up phase ended, one "phase nanoseconds" line each, the last being the moment
// the first row of the first search is listed; then ends at once. bench/run-tool-bench starts it
// over and over against the demo site and takes each phase from the moment it started the probe.
//
// The phases: entering main (the loader and static initialisers), the application object (the
// platform plugin), the font the window uses resolved, the window created and shown, and the
// worker's first search (curl set-up, the request, decoding, matching) up to the first row.

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/main_window.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"
#include "platform/threads/program_end.h"
#include "search/control_names.h"
#include "search/shared_state.h"

namespace {

void print_moment(const char* phase) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("%s %lld\n", phase, static_cast<long long>(std::chrono::nanoseconds(now).count()));
}

}  // namespace

int main(int argc, char** argv) {
  print_moment("main");
  if (std::optional<int> status = apply_command_line(argc, argv)) return *status;
  // The application made here as the window's code makes it, so that its cost shows apart; the
  // window's code then finds it and makes none.
  static int argument_count = 1;
  static char program_name[] = "fenlowe";
  static char* arguments[] = {program_name, nullptr};
  new QApplication(argument_count, arguments);
  QApplication::setQuitOnLastWindowClosed(false);
  print_moment("application");
  QApplication::setFont(default_gui_font());
  // Resolving a font is lazy: measuring a text loads the face the window's first paint would.
  (void)QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("毒战 BD"));
  print_moment("font");
  register_exit_routine(release_shared_state);
  create_main_window();
  print_moment("window");
  auto* list = qobject_cast<QTableWidget*>(control_object(hit_list()));
  if (list == nullptr) return 1;
  QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [] {
    print_moment("first_row");
    std::fflush(stdout);
    // The rest of the page does not matter here.
    std::_Exit(0);
  });
  run_message_loop();
  return 2;
}
