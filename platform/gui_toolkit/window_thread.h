#pragma once
// Which thread is the window's: the thread that first creates a window (gui_window.h). Any thread
// may ask; state that only the window's thread touches can check it.

bool on_window_thread();
