#include "tests/support/window_system_keys.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace {

// The window the keyboard is with: an open popup menu's, or else the active window's.
QWindow* keyboard_window() {
  QWindow* window = QGuiApplication::focusWindow();
  if (window == nullptr) ADD_FAILURE() << "no window has the keyboard";
  return window;
}

}  // namespace

void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWindow* window = keyboard_window();
  if (window == nullptr) return;
  QTest::keyClick(window, key, modifiers);
}

void type_keys(const std::string& ascii) {
  for (char character : ascii) {
    QWindow* window = keyboard_window();
    if (window == nullptr) return;
    QTest::keyClick(window, character);
  }
}
