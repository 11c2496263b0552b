#include "platform/threads/hand_off.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <climits>
#include <ctime>

#if defined(__linux__)
void sleep_while_unchanged(std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::optional<std::chrono::steady_clock::duration> limit) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  timespec timeout{};
  if (limit) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(*limit).count();
    timeout.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
  }
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
          limit ? &timeout : nullptr, nullptr, 0);
}

void wake_all(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX,
          nullptr, nullptr, 0);
}
#else
// Without a futex: std::atomic's own wait where there is no limit, short naps where there is one.
void sleep_while_unchanged(std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::optional<std::chrono::steady_clock::duration> limit) {
  if (!limit) {
    word.wait(seen);
    return;
  }
  const auto end = std::chrono::steady_clock::now() + *limit;
  while (word.load() == seen && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void wake_all(std::atomic<std::uint32_t>& word) {
  word.notify_all();
}
#endif

bool finish_through(TicketWaits& waits, std::uint64_t ticket) {
  if (ticket <= waits.finished_ticket.load(std::memory_order_relaxed)) return false;
  waits.finished_ticket.store(ticket, std::memory_order_release);
  waits.finish_signal.fetch_add(1, std::memory_order_seq_cst);
  return waits.sleeping_callers.load(std::memory_order_seq_cst) > 0;
}

void wake_callers(TicketWaits& waits) {
  wake_all(waits.finish_signal);
}

bool has_finished(const TicketWaits& waits, std::uint64_t ticket) {
  return waits.finished_ticket.load(std::memory_order_acquire) >= ticket;
}

void wait_until_finished(TicketWaits& waits, std::uint64_t ticket, WatchRecord& watching) {
  if (watch_for(watching, [&] { return has_finished(waits, ticket); })) return;
  waits.sleeping_callers.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    const std::uint32_t signal = waits.finish_signal.load(std::memory_order_seq_cst);
    if (has_finished(waits, ticket)) break;
    sleep_while_unchanged(waits.finish_signal, signal);
  }
  waits.sleeping_callers.fetch_sub(1, std::memory_order_relaxed);
}
