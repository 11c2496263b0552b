#pragma once
// Detached worker threads, and the rules every thread of the tool keeps.
//
// The window's thread runs the message loop, every event handler, the paging routine with its
// waits, and the colour tick. Each search start and each double-click runs on a detached worker
// of its own, started here with the values it needs (a double-click hands over its row's link);
// a paging click's fetch runs on one while the window's thread keeps dispatching events, and the
// URL opener reaps a still-running opener on one. Nobody waits for a worker past the window: it may
// still be running while the window closes and the program ends, so nothing a worker can reach is
// ever torn down (platform/threads/program_end.h). A worker reaches the window only through the
// control operations, which carry each call to the window's thread and return once it has taken
// effect, or at once without effect when the window is gone (platform/gui_toolkit/gui_controls.h).
// A regular-expression object belongs to the thread that made it, since the component library is
// initialised per thread (regex/regex_object.h). Between threads the tool shares only: the page
// number and the last double-clicked link (search/shared_state.h, an atomic and a link under a
// lock), the process's cookie store (under its own lock, in the HTTP client service), and the site
// and proxy settings, set once before the window opens and only read afterwards
// (text/lasting_text.h).

#include <functional>

// What becomes of a routine when no thread can be started for it.
enum class WithoutThread {
  // It is dropped, unrun, without a word: a search start or a double-click that gets no thread
  // does nothing, and the window carries on.
  drop_routine,
  // It runs on the calling thread before start_detached_thread returns: for a caller that must
  // have the routine's work done, late rather than never.
  run_here,
};

// Runs `routine`, with whatever it holds, on a new thread that nobody waits for; it ends when the
// routine returns. This is the one place the tool starts a thread.
void start_detached_thread(std::function<void()> routine,
                           WithoutThread without_thread = WithoutThread::drop_routine);
