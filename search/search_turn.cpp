/*
 * Numbers each search, and raises the stop signal of the turn being replaced. Writes to the window
 * are checked against the newest number inside one window step.
 */
#include "search/search_turn.h"

#include <cassert>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/window_thread.h"
#include "platform/threads/program_end.h"

namespace {

// The newest turn, owned here alone and touched only on the window's thread.
SearchTurn& newest_turn() {
  static SearchTurn& turn = never_destroyed<SearchTurn>();
  return turn;
}

}  // namespace

SearchTurn take_search_turn() {
  assert(on_window_thread());
  SearchTurn& newest = newest_turn();
  // The old signal is raised before it is overwritten, so the superseded fetch ends.
  raise_stop(newest.superseded);
  newest = SearchTurn{newest.number + 1, new_stop_signal()};
  return newest;
}

bool is_newest_search(const SearchTurn& turn) {
  assert(on_window_thread());
  return turn.number == newest_turn().number;
}

bool write_if_newest_search(const SearchTurn& turn, const std::function<void()>& operations) {
  bool newest = false;
  // Checking and writing in one step keeps a new turn from starting between them.
  run_as_one_step([&] {
    newest = is_newest_search(turn);
    if (newest) operations();
  });
  return newest;
}
