#pragma once
// The GUI toolkit: a main window laid out from plain values, and its message loop. The window's
// thread is the thread that first creates a window.

#include <functional>

#include "platform/gui_toolkit/window_layout.h"

// Creates and shows the window, starts its timers, then fires on_created once. A window that is
// still open from an earlier call is closed first.
void create_window(const WindowLayout& window);

// Runs the message loop until the window has been closed (close button, system menu or Esc).
void run_message_loop();

// On the window's thread: waits the given time while the window's events keep being dispatched,
// so handlers may run inside the wait; it ends early when the window closes. On another thread it
// only sleeps.
void wait_dispatching_events(int milliseconds);

// On the window's thread: runs `work` on a thread of its own and waits for it as
// wait_dispatching_events does, answering true once it has returned. When the window closes
// first, or is already closed, it answers false at once and the work, if started, runs on alone:
// whatever it touches must be its own. On another thread it runs `work` in place and answers true.
bool run_while_dispatching_events(std::function<void()> work);
