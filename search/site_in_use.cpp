#include "search/site_in_use.h"

#include <atomic>

#include "platform/threads/program_end.h"
#include "search/site_base.h"

namespace {

// Each definition set stays allocated, reachable from the one after it: a worker may still hold
// an earlier one, and a leak check counts none of them.
struct Setting {
  SiteDefinition definition;
  const Setting* earlier;
};

constinit std::atomic<const Setting*> latest_setting{nullptr};

}  // namespace

const SiteDefinition& site_definition_in_use() {
  const Setting* chosen = latest_setting.load(std::memory_order_acquire);
  return chosen != nullptr ? chosen->definition : built_in_definition();
}

void set_site_definition_in_use(const SiteDefinition& definition) {
  const Setting* earlier = latest_setting.load(std::memory_order_acquire);
  latest_setting.store(&never_destroyed<const Setting>(Setting{definition, earlier}),
                       std::memory_order_release);
}

std::vector<Text> site_addresses_in_use() {
  const SiteDefinition& definition = site_definition_in_use();
  if (!definition.addresses.empty()) return definition.addresses;
  return {search_site_base()};
}
