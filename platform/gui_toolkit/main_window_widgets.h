#pragma once
// The open main window as Qt widgets, for the control operations and for tests that look at the
// widgets themselves. Window's thread only.

#include <QObject>
#include <QWidget>

#include "text/types.h"

// The open main window, or nullptr before it exists and once it has closed.
QWidget* main_window_widget();

// A control of the open window by name (its object name is the name in UTF-8); nullptr when there
// is no such control or no open window.
QObject* control_object(const Text& name);
