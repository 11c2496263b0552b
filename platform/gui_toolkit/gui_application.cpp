#include "platform/gui_toolkit/gui_application.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gui_toolkit/qt_conversions.h"
#include "platform/gui_toolkit/qt_translations.h"
#include "platform/threads/program_end.h"

namespace {

constexpr char program[] = "fenlowe";
constexpr int status_without_display = 1;

// A message the toolkit gave while its application was being made, kept with what its context
// pointed at.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

// Qt aborts the program with a fatal message when its platform plugin cannot start. While the
// application is being made, the messages are held back instead of written: on a fatal one the
// program ends with a line of its own, else they go on to the handler that was in place.
struct ApplicationStart {
  std::mutex mutex;
  QtMessageHandler previous = nullptr;
  std::vector<HeldMessage> held;
  // The status when no display can be reached; with `quiet`, no line is written either.
  int status = status_without_display;
  bool quiet = false;
};

ApplicationStart& application_start() {
  static ApplicationStart& start = never_destroyed<ApplicationStart>();
  return start;
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Qt names the cause in a warning before its fatal message, e.g. "could not connect to display
// :5", or a library its plugin lacks; the fatal message itself only says that no platform plugin
// started.
std::string no_display_line(const std::vector<HeldMessage>& held, const QString& fatal_text) {
  const std::string start = std::string(program) + ": cannot open a window: ";
  if (!variable("QT_QPA_PLATFORM") && !variable("DISPLAY") && !variable("WAYLAND_DISPLAY")) {
    return start + "no display (DISPLAY is not set)";
  }
  for (const HeldMessage& message : held) {
    if (message.type != QtWarningMsg && message.type != QtCriticalMsg) continue;
    const QString reason = message.text.trimmed();
    if (!reason.isEmpty()) return start + reason.section(u'\n', 0, 0).toStdString();
  }
  return start + fatal_text.trimmed().section(u'\n', 0, 0).toStdString();
}

void watch_application_start(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
  ApplicationStart& start = application_start();
  std::unique_lock lock(start.mutex);
  if (type != QtFatalMsg) {
    start.held.push_back({type, context.file != nullptr ? context.file : "", context.line,
                          context.function != nullptr ? context.function : "",
                          context.category != nullptr ? context.category : "", text});
    return;
  }
  if (!start.quiet) {
    const std::string line = no_display_line(start.held, text) + "\n";
    std::fputs(line.c_str(), stderr);
  }
  // Nothing else has started yet; the half-made application is left as it is.
  end_program(start.status);
}

void pass_on_held_messages(ApplicationStart& start) {
  std::vector<HeldMessage> held;
  {
    std::lock_guard lock(start.mutex);
    held.swap(start.held);
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    if (start.previous != nullptr) start.previous(message.type, context, message.text);
  }
}

// The window systems that draw on no screen a person looks at.
bool draws_on_no_screen() {
  const QString platform = QGuiApplication::platformName();
  return platform == u"offscreen" || platform == u"minimal";
}

// The messages given meanwhile stay held for the caller to pass on. Answers false when there was
// an application already.
bool make_application() {
  if (QCoreApplication::instance() != nullptr) return false;
  static int argument_count = 1;
  static char program_name[] = "fenlowe";
  static char* arguments[] = {program_name, nullptr};
  ApplicationStart& start = application_start();
  start.previous = qInstallMessageHandler(watch_application_start);
  new QApplication(argument_count, arguments);
  qInstallMessageHandler(start.previous);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(default_gui_font());
  use_chinese_qt_texts();
  return true;
}

}  // namespace

void ensure_application() {
  if (make_application()) pass_on_held_messages(application_start());
}

void show_message_and_end(const std::string& utf8_caption, const std::string& utf8_text,
                          int status) {
  ApplicationStart& start = application_start();
  {
    std::lock_guard lock(start.mutex);
    start.status = status;
    start.quiet = true;
  }
  const bool made_here = make_application();
  // What the toolkit said while it started for a window nobody sees is of no use to anyone.
  if (draws_on_no_screen()) end_program(status);
  if (made_here) pass_on_held_messages(start);
  QMessageBox message(QMessageBox::Critical, QString::fromStdString(utf8_caption),
                      QString::fromStdString(utf8_text), QMessageBox::Ok);
  // A value quoted in the text is shown as it is, never read as markup.
  message.setTextFormat(Qt::PlainText);
  message.exec();
  end_program(status);
}
