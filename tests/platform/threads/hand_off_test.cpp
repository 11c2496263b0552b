#include "platform/threads/hand_off.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Callers each wait for their own ticket while the tickets finish one at a time, in order: each
// caller returns only once its ticket has finished, and every caller returns, whether it was
// watching or asleep when its ticket finished.
TEST(TicketWaits, EachCallerReturnsOnceItsTicketHasFinished) {
  constexpr std::uint64_t caller_count = 6;
  TicketWaits waits;
  WatchRecord watching;
  std::atomic<std::uint64_t> returned_count = 0;
  std::vector<std::uint64_t> finished_when_returned(caller_count + 1);
  std::vector<std::thread> callers;
  for (std::uint64_t ticket = 1; ticket <= caller_count; ++ticket) {
    callers.emplace_back([&, ticket] {
      wait_until_finished(waits, ticket, watching);
      finished_when_returned[ticket] = waits.finished_ticket.load();
      ++returned_count;
    });
  }
  // Long enough for the callers to stop watching and fall asleep.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(returned_count.load(), 0u);
  for (std::uint64_t ticket = 1; ticket <= caller_count; ++ticket) {
    if (finish_through(waits, ticket)) wake_callers(waits);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (returned_count.load() < ticket && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100us);
    }
    ASSERT_EQ(returned_count.load(), ticket) << "after ticket " << ticket << " finished";
  }
  for (std::thread& caller : callers) caller.join();
  for (std::uint64_t ticket = 1; ticket <= caller_count; ++ticket) {
    EXPECT_GE(finished_when_returned[ticket], ticket);
  }
}

// Finishing a ticket finishes every one before it; finishing one that has finished changes
// nothing and wakes nobody.
TEST(TicketWaits, FinishingATicketFinishesEveryOneBeforeIt) {
  TicketWaits waits;
  WatchRecord watching;
  std::vector<std::thread> callers;
  std::atomic<int> returned_count = 0;
  for (std::uint64_t ticket = 1; ticket <= 3; ++ticket) {
    callers.emplace_back([&, ticket] {
      wait_until_finished(waits, ticket, watching);
      ++returned_count;
    });
  }
  std::this_thread::sleep_for(20ms);
  if (finish_through(waits, 3)) wake_callers(waits);
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(returned_count.load(), 3);
  EXPECT_TRUE(has_finished(waits, 2));
  EXPECT_FALSE(has_finished(waits, 4));
  const std::uint32_t signal = waits.finish_signal.load();
  EXPECT_FALSE(finish_through(waits, 2));
  EXPECT_EQ(waits.finish_signal.load(), signal);
  EXPECT_EQ(waits.finished_ticket.load(), 3u);
}

// A sleep ends when the word changes and the thread is woken, and otherwise at its limit.
TEST(SleepWhileUnchanged, EndsWhenWokenOrAtItsLimit) {
  std::atomic<std::uint32_t> word = 0;
  auto started = std::chrono::steady_clock::now();
  sleep_while_unchanged(word, 0, 30ms);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 30ms);

  std::atomic<bool> woke = false;
  std::thread sleeper([&] {
    while (word.load() == 0) sleep_while_unchanged(word, 0);
    woke = true;
  });
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(woke.load());
  word = 1;
  wake_all(word);
  sleeper.join();
  EXPECT_TRUE(woke.load());

  // A word that no longer holds what the caller saw does not put it to sleep at all.
  started = std::chrono::steady_clock::now();
  sleep_while_unchanged(word, 0, 10s);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// Watching that keeps coming to nothing stops: then a wait asks once, without watching, but for
// one wait in every so many, which watches to notice when watching pays again; and watching that
// pays earns its credit back.
TEST(WatchFor, StopsWatchingWhereItDoesNotPayAndTriesAgainNowAndThen) {
  if (!watching::can_pay()) GTEST_SKIP() << "one processor: no wait watches";
  WatchRecord record;
  int asked = 0;
  auto never = [&] {
    ++asked;
    return false;
  };
  int vain_watches = 0;
  while (record.credit.load() > 0) {
    asked = 0;
    EXPECT_FALSE(watch_for(record, never));
    EXPECT_GT(asked, 1);
    ASSERT_LT(++vain_watches, 10);
  }
  int watching_waits = 0;
  for (unsigned wait = 0; wait < 2 * watching::retry_every; ++wait) {
    asked = 0;
    EXPECT_FALSE(watch_for(record, never));
    if (asked > 1) ++watching_waits;
  }
  EXPECT_EQ(watching_waits, 2);

  // Watching pays again: the wait that watches finds what it watches for, and later ones watch.
  record.waits_without_watching = 0;
  EXPECT_TRUE(watch_for(record, [] { return true; }));
  EXPECT_GT(record.credit.load(), 0);
  int count_down = 5;
  EXPECT_TRUE(watch_for(record, [&] { return --count_down <= 0; }));
  EXPECT_EQ(count_down, 0);
}

}  // namespace
