/*
 * Remembers the first address that answered and orders a site's addresses so that it is tried
 * first; the memory is an atomic shared pointer, read and set without a lock.
 */
#include "search/answering_address.h"

#include <algorithm>

#include "platform/threads/program_end.h"

AnsweringAddress& run_answering_address() {
  static AnsweringAddress& answering = never_destroyed<AnsweringAddress>();
  return answering;
}

std::vector<Text> addresses_to_try(const std::vector<Text>& addresses,
                                   const AnsweringAddress& answering) {
  const std::shared_ptr<const Text> remembered = answering.address.load();
  if (remembered == nullptr) return addresses;
  auto found = std::find(addresses.begin(), addresses.end(), *remembered);
  if (found == addresses.end()) return addresses;
  // With a, b, c given and b remembered, the order is b, a, c.
  std::vector<Text> ordered = {*found};
  for (auto address = addresses.begin(); address != addresses.end(); ++address) {
    if (address != found) ordered.push_back(*address);
  }
  return ordered;
}

void remember_answering_address(AnsweringAddress& answering, const Text& address) {
  std::shared_ptr<const Text> none;
  // This only succeeds while the pointer is still null, so a later answer never replaces the
  // first.
  answering.address.compare_exchange_strong(none, std::make_shared<const Text>(address));
}
