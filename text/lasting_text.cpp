#include "text/lasting_text.h"

#include "platform/threads/program_end.h"

const Text& LastingText::value() const {
  static const Text& nothing_set = never_destroyed<const Text>();
  const Setting* latest = latest_.load(std::memory_order_acquire);
  return latest != nullptr ? latest->text : nothing_set;
}

void LastingText::set(const Text& text) {
  latest_.store(new Setting{text, latest_.load(std::memory_order_relaxed)},
                std::memory_order_release);
}
