#include "platform/gui_toolkit/gui_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMargins>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/gui_toolkit/control_gate.h"
#include "platform/gui_toolkit/control_widgets.h"
#include "platform/gui_toolkit/gui_application.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/gui_toolkit/qt_conversions.h"
#include "platform/threads/program_end.h"
#include "platform/threads/threads.h"

namespace {

// The window manager reports the frame some time after the window is mapped; until then, and
// without a window manager, the outer size is the client size.
constexpr int frame_poll_interval_ms = 20;
constexpr int frame_poll_attempts = 150;

// Answers the labels' presses and notices the window closing.
class WindowEvents : public QObject {
 public:
  explicit WindowEvents(QWidget* window) : QObject(window), window_(window) {}

  void watch_presses(QObject* object, EventHandler handler) {
    press_handlers_[object] = handler;
    object->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::unordered_map<QObject*, EventHandler> press_handlers_;
};

struct WindowState {
  // The window last created; it is deleted once closed, when the message loop ends or the next
  // window is created.
  QPointer<QWidget> window;
  bool open = false;
  // Loops of the window's thread that end when the window closes: the message loop and waits.
  std::vector<QEventLoop*> running_loops;
};

WindowState& window_state() {
  static WindowState& state = never_destroyed<WindowState>();
  return state;
}

void window_closing(QWidget* window) {
  WindowState& state = window_state();
  if (state.window != window || !state.open) return;
  state.open = false;
  close_control_gate();
  for (QTimer* timer : window->findChildren<QTimer*>()) timer->stop();
  for (QEventLoop* loop : state.running_loops) loop->exit();
}

// Qt delivers a quick second press as a double-click in place of the press; a control that
// answers presses answers every one.
bool is_press(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

bool WindowEvents::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close) {
    window_closing(window_);
    return false;
  }
  auto found = press_handlers_.find(watched);
  if (found == press_handlers_.end() || !is_press(event->type())) return false;
  if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) found->second();
  return false;
}

// Centred on the screen along each side where the window fits. Along a side where the screen, at
// its scale factor, is shorter than the window, centring would put the frame's start, and with it
// the title bar or the left edge, off the screen: there the window starts where the screen's
// usable area does, and only its far end runs off.
QPoint opening_origin(QScreen* screen, int outer_width, int outer_height) {
  const QRect area = screen->geometry();
  const QRect usable = screen->availableGeometry();
  auto start = [](int area_start, int area_length, int usable_start, int outer_length) {
    if (outer_length > area_length) return usable_start;
    return area_start + (area_length - outer_length) / 2;
  };
  return QPoint(start(area.x(), area.width(), usable.x(), outer_width),
                start(area.y(), area.height(), usable.y(), outer_height));
}

// Once the window manager has reported the frame, sizes the client area so that the outer size
// is the one asked for, and places the frame as it opened.
void fit_outer_size_when_framed(QWidget* window, int outer_width, int outer_height) {
  auto* poll = new QTimer(window);
  poll->setInterval(frame_poll_interval_ms);
  QObject::connect(poll, &QTimer::timeout, [=, attempts = 0]() mutable {
    QWindow* handle = window->windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    if (frame.isNull()) {
      if (++attempts >= frame_poll_attempts) poll->deleteLater();
      return;
    }
    window->resize(outer_width - frame.left() - frame.right(),
                   outer_height - frame.top() - frame.bottom());
    window->move(opening_origin(window->screen(), outer_width, outer_height));
    poll->deleteLater();
  });
  poll->start();
}

void destroy_window() {
  WindowState& state = window_state();
  if (state.window == nullptr) return;
  if (state.open) state.window->close();
  delete state.window;
}

// The program's icon in every size its resources hold (under :/icons); a program without them
// shows the style's.
QIcon window_icon(const QStyle* style) {
  QIcon icon;
  QDirIterator files(":/icons", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) icon.addFile(files.next());
  return icon.isNull() ? style->standardIcon(QStyle::SP_TitleBarMenuButton) : icon;
}

}  // namespace

QWidget* main_window_widget() {
  const WindowState& state = window_state();
  return state.open ? state.window.data() : nullptr;
}

QObject* control_object(const Text& name) {
  QWidget* window = main_window_widget();
  if (window == nullptr || name.empty()) return nullptr;
  return window->findChild<QObject*>(qt_text(name), Qt::FindDirectChildrenOnly);
}

void create_window(const WindowLayout& layout) {
  ensure_application();
  destroy_window();

  auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                          Qt::WindowCloseButtonHint);
  window->setWindowTitle(qt_text(layout.caption));
  window->setWindowIcon(window_icon(window->style()));
  auto* events = new WindowEvents(window);
  window->installEventFilter(events);

  for (const ControlLayout& control : layout.controls) {
    QObject* object = nullptr;
    switch (control.kind) {
      case ControlKind::label: {
        QLabel* label = make_label(control, window);
        if (control.on_event != nullptr) {
          events->watch_presses(label, control.on_event);
        }
        object = label;
        break;
      }
      case ControlKind::edit_box:
        object = make_edit_box(control, window);
        break;
      case ControlKind::push_button:
        object = make_push_button(control, window);
        break;
      case ControlKind::list_view:
        object = make_list_view(control, window);
        break;
      case ControlKind::timer:
        object = make_timer(control, window);
        break;
    }
    object->setObjectName(qt_text(control.name));
    if (auto* widget = qobject_cast<QWidget*>(object)) {
      widget->setFont(qt_font(control.font));
      widget->setGeometry(control.left, control.top, control.width, control.height);
      if (!control.accessible_name.empty())
        widget->setAccessibleName(qt_text(control.accessible_name));
    }
  }

  // Esc closes the window from whichever control has the focus, as the close button does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);

  QScreen* screen = QGuiApplication::primaryScreen();
  window->resize(layout.outer_width, layout.outer_height);
  window->move(opening_origin(screen, layout.outer_width, layout.outer_height));

  window_state().window = window;
  window_state().open = true;
  open_control_gate(window);
  window->show();
  fit_outer_size_when_framed(window, layout.outer_width, layout.outer_height);
  for (QTimer* timer : window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
    if (timer->interval() > 0) timer->start();
  }
  if (layout.on_created != nullptr) layout.on_created();
}

void run_message_loop() {
  WindowState& state = window_state();
  if (!state.open) return;
  QEventLoop loop;
  state.running_loops.push_back(&loop);
  loop.exec();
  state.running_loops.pop_back();
  destroy_window();
}

namespace {

// The end of a worker that the window's thread waits for. The worker may outlive the wait, when
// the window closes first, so both hold it.
struct AwaitedWorker {
  std::atomic<bool> returned = false;
  // Window's thread only; null once the wait is over.
  QEventLoop* waiting_loop = nullptr;
};

}  // namespace

bool run_while_dispatching_events(std::function<void()> work) {
  if (!on_window_thread()) {
    work();
    return true;
  }
  WindowState& state = window_state();
  if (!state.open) return false;
  auto awaited = std::make_shared<AwaitedWorker>();
  QEventLoop loop;
  awaited->waiting_loop = &loop;
  auto worker = [awaited, work = std::move(work)] {
    work();
    awaited->returned = true;
    // The application is never destroyed, so the call can be queued to it at any time; the loop
    // is looked at only on the window's thread, where it is known whether it still exists.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [awaited] {
          if (awaited->waiting_loop != nullptr) awaited->waiting_loop->quit();
        },
        Qt::QueuedConnection);
  };
  start_detached_thread(worker, WithoutThread::run_here);
  if (!awaited->returned) {
    state.running_loops.push_back(&loop);
    loop.exec();
    state.running_loops.erase(
        std::find(state.running_loops.begin(), state.running_loops.end(), &loop));
  }
  awaited->waiting_loop = nullptr;
  return awaited->returned;
}

void wait_dispatching_events(int milliseconds) {
  if (milliseconds <= 0) return;
  WindowState& state = window_state();
  if (!on_window_thread()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  if (!state.open) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  state.running_loops.push_back(&loop);
  loop.exec();
  state.running_loops.erase(
      std::find(state.running_loops.begin(), state.running_loops.end(), &loop));
}
