#pragma once
// The Qt widgets that stand for the window's controls, each made from its layout with the look
// and the keyboard the layout's comments give (platform/gui_toolkit/window_layout.h). The caller
// names and places them. Window's thread only.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include "platform/gui_toolkit/window_layout.h"

// Black on white, with the selection highlight hidden while the control lacks the focus.
void use_plain_text_colours(QWidget* widget);

// A label's mouse presses are the window's to answer; a label with a handler answers Enter and
// Space itself, and shows a focus frame while it has the focus.
QLabel* make_label(const ControlLayout& control, QWidget* window);
QLineEdit* make_edit_box(const ControlLayout& control, QWidget* window);
QPushButton* make_push_button(const ControlLayout& control, QWidget* window);
QTableWidget* make_list_view(const ControlLayout& control, QWidget* window);
QTimer* make_timer(const ControlLayout& control, QWidget* window);
