/*
 * Feeds mouse presses, releases and moves into Qt through qt_handleMouseEvent, the point where the
 * platform's own mouse events enter, addressed to the widget's top-level window. Each public
 * function goes through report, which maps the widget-relative place to window and screen
 * coordinates and moves QTest::lastMouseTimestamp forward by a chosen gap before stamping the
 * event. Those gaps alone decide what Qt pairs into a double-click: twice the double-click
 * interval never pairs, a quarter of it does.
 */
#include "tests/support/window_system_mouse.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

namespace {

int double_click_interval_ms() {
  return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// Shares QTest's clock, so that its own mouse functions and these never go back in time.
void report(QWidget* widget, QPoint place, QEvent::Type type, Qt::MouseButton button,
            int milliseconds_after_last) {
  QWidget* window = widget->window();
  QTest::lastMouseTimestamp += milliseconds_after_last;
  // Only a press leaves the button held; after a release or a move no button is down.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
  if (type == QEvent::MouseMove) button = Qt::NoButton;
  qt_handleMouseEvent(window->windowHandle(), widget->mapTo(window, place),
                      widget->mapToGlobal(place), held, button, type, Qt::NoModifier,
                      QTest::lastMouseTimestamp);
}

}  // namespace

void click_quickly(QWidget* widget, const std::vector<QPoint>& places, Qt::MouseButton button) {
  int gap = 2 * double_click_interval_ms();
  for (QPoint place : places) {
    report(widget, place, QEvent::MouseButtonPress, button, gap);
    report(widget, place, QEvent::MouseButtonRelease, button, 1);
    // With a 400 ms interval, the first press comes 800 ms after the last event, and each later
    // one 1 + 100 ms after the press before it.
    gap = double_click_interval_ms() / 4;
  }
}

void press_at(QWidget* widget, QPoint place, Qt::MouseButton button) {
  report(widget, place, QEvent::MouseButtonPress, button, 2 * double_click_interval_ms());
}

void release_at(QWidget* widget, QPoint place, Qt::MouseButton button) {
  report(widget, place, QEvent::MouseButtonRelease, button, 1);
}

void move_to(QWidget* widget, QPoint place) {
  report(widget, place, QEvent::MouseMove, Qt::NoButton, 1);
}
