#pragma once
// Which of a site's addresses answered. A site may have mirrors: when one address cannot be
// connected to, the next is tried, and the first one that answers is the one the rest of the run
// goes to. Workers of several searches may try addresses at once; the first one to answer wins
// and the memory of it is set once, for the rest of the process.

#include <atomic>
#include <memory>
#include <vector>

#include "text/types.h"

struct AnsweringAddress {
  // Null until an address has answered.
  std::atomic<std::shared_ptr<const Text>> address;
};

// The run's own memory, which every search of the program shares; never destroyed, so a worker
// may use it while the program ends.
AnsweringAddress& run_answering_address();

// `addresses` in the order to try them: the one that answered before first, when it is one of
// them, then the others in their order.
std::vector<Text> addresses_to_try(const std::vector<Text>& addresses,
                                   const AnsweringAddress& answering);

// Remembers `address` unless an address is remembered already.
void remember_answering_address(AnsweringAddress& answering, const Text& address);
