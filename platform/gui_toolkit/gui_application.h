#pragma once
// The toolkit's application object, made once and kept for the life of the program (workers may
// outlast the window), and what becomes of the program when there is no display to show a window
// on. Both routines belong to the thread that is to be the window's.

#include <string>

// Makes the application object unless there is one. When the window system cannot be started (no
// display is set, the display cannot be reached, the platform that QT_QPA_PLATFORM names is
// missing or cannot be loaded), the program does not abort: it writes one line on standard error
// that says why and ends with status 1. Whatever the toolkit reported while it started is written
// out once the application exists, as it would have been without this watch.
void ensure_application();

// Shows `utf8_text` in a small message window with an OK button, titled `utf8_caption`, and ends
// the program with `status` once the person has closed it. Where no person would see the window
// (no display can be reached, or the window system draws on no screen: offscreen, minimal) it
// ends with `status` at once and writes nothing more.
[[noreturn]] void show_message_and_end(const std::string& utf8_caption,
                                       const std::string& utf8_text, int status);
