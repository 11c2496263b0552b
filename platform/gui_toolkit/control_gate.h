#pragma once
// The gate through which other threads reach the window's controls: open while the window is, it
// carries each operation to the window's thread and lets the caller go once the operation has run.

#include <QObject>
#include <functional>

#include "platform/gui_toolkit/window_thread.h"

// Opened by the window's thread, which becomes the thread operations are carried to through the
// context object.
void open_control_gate(QObject* window_context);
// Lets every waiting caller return without effect; later calls return at once.
void close_control_gate();

// Runs the operation on the window's thread and answers once it has run, or at once without
// running it when the gate is closed. A caller waiting when the gate closes is let go.
void run_on_window_thread(const std::function<void()>& operation);

// Whether the calling thread writes for a worker: it is not the window's thread, or it is and
// runs an operation that another thread handed over, such as a step of several.
bool writes_for_a_worker();
