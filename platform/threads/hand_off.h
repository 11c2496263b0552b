#pragma once
// The wait and wake of a hand-off between threads: one thread hands over work that another
// carries out, and each side waits for the other.
//
// A side that waits first watches for a short while, spinning, and only then sleeps: waking a
// thread whose processor has gone idle is slow on virtual machines (tens of microseconds). On a
// machine as busy as it has cores the watching keeps the other thread from running instead, so a
// side whose watching keeps coming to nothing stops watching, and tries again only now and then
// (WatchRecord). Sleeping is on a word that the other side changes and then wakes (a futex on
// Linux), without the yields std::atomic's wait makes first, which on a busy machine may each
// hand the processor to another process for a whole time slice.
//
// Work handed over is numbered by tickets that finish in order: a caller waits until its ticket
// has finished (TicketWaits).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

// Whether watching has paid lately, for one side. Threads may share one; an update lost between
// two of them only shifts the moment watching stops or resumes.
struct WatchRecord {
  std::atomic<int> credit = 8;
  std::atomic<unsigned> waits_without_watching = 0;
};

namespace watching {

using Clock = std::chrono::steady_clock;
constexpr auto watch_limit = std::chrono::microseconds(20);
constexpr int credit_limit = 16;
constexpr int credit_lost_in_vain = 4;
// While watching does not pay, one wait in this many watches all the same, to notice when it
// pays again.
constexpr unsigned retry_every = 64;

// Watching cannot pay on one processor: the awaited thread cannot run meanwhile.
inline bool can_pay() {
  static const bool more_than_one_processor = std::thread::hardware_concurrency() > 1;
  return more_than_one_processor;
}

inline void pause_processor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace watching

// Watches for `ready()` up to watching::watch_limit when watching has paid lately; answers
// whether it came. `ready` is asked once, without watching, when watching does not pay.
template <typename Ready>
bool watch_for(WatchRecord& record, Ready ready) {
  using namespace watching;
  if (!can_pay()) return ready();
  const int credit = record.credit.load(std::memory_order_relaxed);
  if (credit <= 0 &&
      record.waits_without_watching.fetch_add(1, std::memory_order_relaxed) % retry_every != 0) {
    return ready();
  }
  const Clock::time_point until = Clock::now() + watch_limit;
  for (;;) {
    for (int look = 0; look < 32; ++look) {
      if (ready()) {
        record.credit.store(std::min(credit_limit, std::max(credit, 0) + 1),
                            std::memory_order_relaxed);
        return true;
      }
      pause_processor();
    }
    if (Clock::now() >= until) break;
  }
  record.credit.store(std::max(credit, 0) - credit_lost_in_vain, std::memory_order_relaxed);
  return ready();
}

// Sleeps while `word` still holds `seen`, at most `limit` when one is given; may also return
// early, so the caller looks again.
void sleep_while_unchanged(std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::optional<std::chrono::steady_clock::duration> limit = std::nullopt);
// Wakes every thread asleep on `word`, which the caller has changed first.
void wake_all(std::atomic<std::uint32_t>& word);

// Callers waiting for their tickets to finish. Tickets finish in order, so every ticket up to
// finished_ticket has finished.
struct TicketWaits {
  std::atomic<std::uint64_t> finished_ticket = 0;
  // Changes whenever finished_ticket does; the word the callers sleep on.
  std::atomic<std::uint32_t> finish_signal = 0;
  std::atomic<std::uint32_t> sleeping_callers = 0;
};

// Finishes every ticket up to `ticket`. Answers whether callers sleep waiting, to be woken with
// wake_callers: a caller that holds a lock the woken callers take next wakes them once it has let
// go of it.
bool finish_through(TicketWaits& waits, std::uint64_t ticket);
void wake_callers(TicketWaits& waits);

bool has_finished(const TicketWaits& waits, std::uint64_t ticket);

// Returns once `ticket` has finished, watching first as `watching` says it pays.
void wait_until_finished(TicketWaits& waits, std::uint64_t ticket, WatchRecord& watching);
