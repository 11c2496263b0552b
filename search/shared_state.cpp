/*
 * Holds the page number and the last double-clicked link, which is guarded by a mutex.
 */
#include "search/shared_state.h"

#include <mutex>

#include "platform/threads/program_end.h"

std::atomic<int> current_page = 0;

namespace {

struct SelectedLink {
  std::mutex guard;
  Text link;
};

SelectedLink& selected_link() {
  static SelectedLink& link = never_destroyed<SelectedLink>();
  return link;
}

}  // namespace

void store_selected_link(const Text& link) {
  SelectedLink& shared = selected_link();
  // The copy is made before locking, and the old link left in `replacement` is freed after the
  // lock is released, so no allocation happens under it.
  Text replacement = link;
  std::lock_guard lock(shared.guard);
  shared.link.swap(replacement);
}

Text selected_link_copy() {
  SelectedLink& shared = selected_link();
  std::lock_guard lock(shared.guard);
  return shared.link;
}

void release_shared_state() {
  SelectedLink& shared = selected_link();
  // The old link ends up in `released` and is freed after the unlock.
  Text released;
  std::lock_guard lock(shared.guard);
  shared.link.swap(released);
}
