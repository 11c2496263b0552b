/*
 * Checks that an AnsweringAddress keeps only the first address reported to it. addresses_to_try
 * moves that address to the front of a list that holds it and leaves the other addresses in their
 * order. A second test has eight threads report at once, then requires each thread's next search
 * to start with the same winner, which must be one of the eight.
 */
#include "search/answering_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(AnsweringAddress, TheFirstToAnswerIsTriedFirstByEveryLaterSearch) {
  const std::vector<Text> addresses = {"http://a", "http://b", "http://c"};
  AnsweringAddress answering;
  EXPECT_EQ(addresses_to_try(addresses, answering), addresses);
  remember_answering_address(answering, "http://b");
  remember_answering_address(answering, "http://c");
  EXPECT_EQ(addresses_to_try(addresses, answering),
            (std::vector<Text>{"http://b", "http://a", "http://c"}));
  // Another site's list is not reordered by an address it does not hold.
  EXPECT_EQ(addresses_to_try({"http://x", "http://y"}, answering),
            (std::vector<Text>{"http://x", "http://y"}));
}

TEST(AnsweringAddress, WorkersAnsweringAtOnceAgreeOnOne) {
  AnsweringAddress answering;
  std::vector<Text> addresses;
  for (int index = 0; index < 8; ++index) addresses.push_back("http://" + std::to_string(index));
  std::vector<std::thread> workers;
  std::vector<Text> first_seen(addresses.size());
  for (std::size_t index = 0; index < addresses.size(); ++index) {
    workers.emplace_back([&, index] {
      remember_answering_address(answering, addresses[index]);
      first_seen[index] = addresses_to_try(addresses, answering).front();
    });
  }
  for (std::thread& worker : workers) worker.join();
  // Read only after every worker has joined, so the stored address can no longer change.
  const Text winner = *answering.address.load();
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), winner), addresses.end());
  for (const Text& seen : first_seen) EXPECT_EQ(seen, winner);
}

}  // namespace
