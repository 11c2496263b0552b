#pragma once
// The system's URL opener: hands a text to the desktop's opener (xdg-open), which opens it with
// the program registered for it, and tells what became of it.

#include <string>

#include "text/types.h"

enum class OpenOutcome {
  // The opener ended with status 0.
  opened,
  // The opener was still running when the wait for it ended: it has started a handler that is
  // still at work in the foreground.
  still_running_after_wait,
  // There is no opener, it could not be started, or it ended with another status or by a signal.
  failed,
};

// Converts `text` from GBK to UTF-8 and hands it, unchanged otherwise, to the launcher. It waits
// as long as the launcher does, so it belongs on a worker thread.
OpenOutcome open_url(const Text& text);

// Starts the desktop's opener with `utf8_text` as its one argument, without a shell and in a
// session of its own, and waits about 3 s for it to end. Tests put a recorder in its place.
using UrlLauncher = OpenOutcome (*)(const std::string& utf8_text);
extern UrlLauncher url_launcher;

// An opener still running when the wait ends goes on; a thread of ours reaps it once it ends, so
// that it never lingers as a zombie.
OpenOutcome launch_desktop_opener(const std::string& utf8_text);
