#pragma once
// Which search the window shows: the newest one started. A search starts on the window's thread
// (搜 索, the window's creation, a paging button or label) and takes its turn there; that
// supersedes every search and paging call still running. Their transfers are stopped at once, and
// nothing they find or fail reaches the window any more. Double-click resolutions are not
// searches: they never take a turn and are never superseded.

#include <cstdint>
#include <functional>

#include "platform/threads/stop_signal.h"

struct SearchTurn {
  std::uint64_t number = 0;
  // Raised once a newer search has started; the turn's fetch ends on it.
  StopSignal superseded;
};

// Window's thread only: a new turn, which supersedes every earlier one.
SearchTurn take_search_turn();

// Window's thread only: whether `turn` is still the newest.
bool is_newest_search(const SearchTurn& turn);

// Any thread: runs `operations` on the window's thread in one step when `turn` is still the
// newest search there, so that no newer search can start between the look and the writes;
// answers whether they ran.
bool write_if_newest_search(const SearchTurn& turn, const std::function<void()>& operations);
