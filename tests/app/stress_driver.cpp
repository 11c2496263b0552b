// Linked into the tool's own main to close it at a chosen moment, as a user would. It reads:
//   FENLOWE_STRESS_CLOSE_AFTER_MS  when to close the window, in milliseconds after the
//                                  application exists (or after the double-click, below)
//   FENLOWE_STRESS_RESOLVE         "1": once the first search has listed its page, double-click
//                                  the first row, so that the window closes while its magnet
//                                  link is being resolved
//   FENLOWE_STRESS_CA_FILE         certificates to trust for the test's TLS site
// When it closes the window it writes one line to standard output:
//   closing <steady clock, ns> rows=<rows listed> status=<status label, UTF-8>
// The magnet links go to a recorder instead of the desktop's opener.

#include <unistd.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/http_service/http_client.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

int setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

void say(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
}

void close_the_window() {
  QWidget* window = main_window_widget();
  if (window == nullptr) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  say("closing " + std::to_string(std::chrono::nanoseconds(now).count()) + " rows=" +
      std::to_string(qobject_cast<QTableWidget*>(control_object(hit_list()))->rowCount()) +
      " status=" + gbk_to_utf8(control_text(status_label())));
  window->close();
}

void close_later() {
  QTimer::singleShot(setting("FENLOWE_STRESS_CLOSE_AFTER_MS"), Qt::PreciseTimer,
                     QCoreApplication::instance(), close_the_window);
}

// Double-clicks the first row once the first search has listed its page, then closes the window
// after the delay.
void resolve_then_close() {
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(1);
  QObject::connect(poll, &QTimer::timeout, [poll] {
    auto* list = qobject_cast<QTableWidget*>(control_object(hit_list()));
    if (list == nullptr || list->rowCount() == 0 ||
        control_text(status_label()) != "双击表项 立即解析磁力链接"_gbk) {
      return;
    }
    poll->stop();
    poll->deleteLater();
    const QPoint first_row = list->visualItemRect(list->item(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first_row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first_row);
    close_later();
  });
  poll->start();
}

void drive_the_tool() {
  if (const char* certificates = std::getenv("FENLOWE_STRESS_CA_FILE")) {
    HttpTransportLimits limits = http_transport_limits();
    limits.trusted_certificates_file = certificates;
    set_http_transport_limits(limits);
  }
  url_launcher = [](const std::string&) { return OpenOutcome::opened; };
  if (setting("FENLOWE_STRESS_RESOLVE") == 1) {
    resolve_then_close();
  } else {
    close_later();
  }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive_the_tool)
