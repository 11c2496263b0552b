/*
 * Builds Qt widgets for labels, edit boxes, push buttons and timers from a control's layout, and
 * connects its on_event handler to the signal that fits each kind. Two private subclasses add
 * keyboard presses. A label with a handler takes Tab focus, answers Enter or Space and draws a
 * focus frame. A push button answers Enter while it has the focus. Each widget is made a child of
 * the window, which therefore owns it.
 */
#include "platform/gui_toolkit/control_widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/gui_toolkit/qt_conversions.h"

namespace {

bool is_enter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A held key repeats; a press is one press however long the key is held.
bool presses(const QKeyEvent* event) {
  // Any modifier other than the keypad flag, such as Shift or Ctrl, means no press; the keypad's
  // Enter carries the keypad flag, so it still counts.
  return !event->isAutoRepeat() && (is_enter(event) || event->key() == Qt::Key_Space) &&
         (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A label that can be pressed from the keyboard: Tab reaches it, Enter or Space presses it, and a
// dotted frame around it shows where the focus is.
class PressableLabel : public QLabel {
 public:
  PressableLabel(const QString& text, QWidget* window, EventHandler on_pressed)
      : QLabel(text, window), on_pressed_(on_pressed) {
    // Tab focus only, so a mouse click does not move the focus to the label.
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!presses(event)) {
      QLabel::keyPressEvent(event);
      return;
    }
    // The event is accepted so the key does not also reach the parent window.
    event->accept();
    on_pressed_();
  }

  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // The frame is drawn against the window's colour because the label fills no background of its
    // own.
    frame.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
  }

 private:
  EventHandler on_pressed_;
};

// A push button that is not the window's default button still answers Enter while it has the
// focus, as it answers Space.
class KeyboardButton : public QPushButton {
 public:
  KeyboardButton(const QString& text, QWidget* window) : QPushButton(text, window) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Space, and any Enter that is not a clean press, go to QPushButton, which already clicks on
    // Space.
    if (!is_enter(event) || !presses(event)) {
      QPushButton::keyPressEvent(event);
      return;
    }
    event->accept();
    click();
  }
};

}  // namespace

void use_plain_text_colours(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  widget->setPalette(palette);
}

QLabel* make_label(const ControlLayout& control, QWidget* window) {
  QLabel* label = nullptr;
  if (control.on_event != nullptr) {
    label = new PressableLabel(qt_text(control.text), window, control.on_event);
  } else {
    label = new QLabel(qt_text(control.text), window);
    label->setFocusPolicy(Qt::NoFocus);
  }
  // Plain text, so characters that look like markup show as they were typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setAlignment(qt_alignment(control.alignment));
  label->setFrameShape(QFrame::NoFrame);
  label->setAutoFillBackground(false);
  label->setCursor(Qt::ArrowCursor);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, qt_colour(control.text_colour));
  label->setPalette(palette);
  return label;
}

QLineEdit* make_edit_box(const ControlLayout& control, QWidget* window) {
  auto* edit_box = new QLineEdit(qt_text(control.text), window);
  edit_box->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  edit_box->setFrame(true);
  use_plain_text_colours(edit_box);
  // Enter and the keypad's Enter both.
  if (control.on_event != nullptr)
    QObject::connect(edit_box, &QLineEdit::returnPressed, control.on_event);
  return edit_box;
}

QPushButton* make_push_button(const ControlLayout& control, QWidget* window) {
  auto* button = new KeyboardButton(qt_text(control.text), window);
  // Neither default nor auto-default, so Enter pressed elsewhere in the window does not click this
  // button.
  button->setAutoDefault(false);
  button->setDefault(false);
  if (control.on_event != nullptr)
    QObject::connect(button, &QPushButton::clicked, control.on_event);
  return button;
}

QTimer* make_timer(const ControlLayout& control, QWidget* window) {
  auto* timer = new QTimer(window);
  timer->setInterval(control.period_milliseconds);
  // A precise timer keeps to the period instead of Qt's default coarse timing; the caller still
  // has to start it.
  timer->setTimerType(Qt::PreciseTimer);
  if (control.on_event != nullptr) QObject::connect(timer, &QTimer::timeout, control.on_event);
  return timer;
}
