/*
 * Checks LastingText: a value() reference taken before a later set still reads the old value, and
 * readers on three threads see only whole values while the main thread sets 2000 new ones. Both
 * instances are static constinit, so LastingText must allow constant initialization.
 */
#include "text/lasting_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LastingText, IsEmptyUntilSetThenTheLastSetWhileEarlierValuesStayReadable) {
  static constinit LastingText text;
  EXPECT_EQ(text.value(), "");

  text.set("http://127.0.0.1:1");
  const Text& held_by_a_worker = text.value();
  text.set("http://127.0.0.1:2");

  EXPECT_EQ(text.value(), "http://127.0.0.1:2");
  EXPECT_EQ(held_by_a_worker, "http://127.0.0.1:1");
}

TEST(LastingText, ReadersOnOtherThreadsSeeOnlyWholeValuesWhileItIsSet) {
  static constinit LastingText text;
  // Long enough to live outside the string object, so a torn read would show.
  auto value_of_round = [](int round) { return std::string(64, char('a' + round % 26)); };
  text.set(value_of_round(0));
  constexpr int round_count = 2000;
  std::atomic<bool> setting_done = false;
  std::atomic<int> torn_reads = 0;
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 3; ++reader) {
    readers.emplace_back([&] {
      while (!setting_done) {
        const Text& seen = text.value();
        // Each value is 64 copies of one letter, so a wrong size or a second letter marks a torn
        // read.
        if (seen.size() != 64 || seen.find_first_not_of(seen.front()) != Text::npos) ++torn_reads;
      }
    });
  }
  for (int round = 1; round <= round_count; ++round) text.set(value_of_round(round));
  setting_done = true;
  for (std::thread& reader : readers) reader.join();

  EXPECT_EQ(torn_reads, 0);
  // Round 2000 gives 'a' + 2000 % 26 = 'a' + 24, the letter y.
  EXPECT_EQ(text.value(), value_of_round(round_count));
}

}  // namespace
