#pragma once
// The program's two pieces of shared state. The window's thread and the workers both touch them.

#include <atomic>

#include "text/types.h"

// The number of the result page last asked for; 0 at start.
extern std::atomic<int> current_page;

// The link of the row last double-clicked; empty at start. The double-click hands the same link
// to the resolution it starts, which works on a copy of its own. A new link replaces the old one;
// a reader gets a copy of its own, taken whole, never a link half replaced.
void store_selected_link(const Text& link);
// Kept for completeness of the interface; the tool itself does not call it.
Text selected_link_copy();

// The exit routine: releases the last link.
void release_shared_state();
