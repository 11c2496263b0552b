#pragma once
// A text that is set while the program starts and read by any thread until the process is gone.
//
// Workers may still be running while the program ends, after the exit routines and the
// destruction of static objects have begun; a value they read must outlive all of that. So the
// holder itself needs no destruction (it can be a constinit global), and every value it was
// given stays allocated for the rest of the process: a reference handed out earlier never
// dangles, even after a later set. Each value keeps the one before it reachable, so a leak
// check counts none of them.

#include <atomic>

#include "text/types.h"

class LastingText {
 public:
  constexpr LastingText() = default;

  // The text last set; empty before the first set.
  const Text& value() const;

  // Sets the text. Sets come from one thread at a time; reads from any thread, at any moment.
  void set(const Text& text);

 private:
  struct Setting {
    Text text;
    const Setting* earlier;
  };
  std::atomic<const Setting*> latest_{nullptr};
};
