/*
 * Reads a GBK pattern with named groups by converting it to UTF-16 and handing it to
 * read_named_groups. The rewritten pattern and each group name are converted back to GBK. A fault
 * comes back as a refusal carrying its message and offset. group_number then looks a name up among
 * the groups that were read.
 */
#include "regex/named_pattern.h"

#include <cstring>
#include <string>

#include "platform/regex_automation/named_groups.h"
#include "text/code_pages.h"

namespace {

std::u16string utf16_of(const Text& gbk) {
  const Bytes bytes = gbk_to_utf16(gbk, true);
  // Whole units only, so an odd trailing byte is dropped: 7 bytes give 3 units.
  std::u16string units(bytes.size() / 2, u'\0');
  // An empty pattern has no bytes to copy, and no place to copy them from.
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), 2 * units.size());
  return units;
}

Text gbk_of(std::u16string_view units) {
  Bytes bytes(2 * units.size());
  if (!bytes.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
  return utf16_to_gbk(bytes);
}

}  // namespace

std::variant<NamedPattern, PatternRefusal> read_named_pattern(const Text& pattern) {
  const std::variant<NamedGroups, PatternFault> read = read_named_groups(utf16_of(pattern));
  if (const auto* fault = std::get_if<PatternFault>(&read)) {
    return PatternRefusal{fault->message, static_cast<int>(fault->offset)};
  }
  const auto& named = std::get<NamedGroups>(read);
  NamedPattern ready{gbk_of(named.engine_pattern), {}};
  for (const auto& [name, number] : named.numbers) {
    // The groups are kept in the order named.numbers yields them.
    ready.groups.push_back({gbk_of(name), static_cast<int>(number)});
  }
  return ready;
}

int group_number(const NamedPattern& pattern, const Text& name) {
  for (const NamedGroup& group : pattern.groups) {
    // A linear search, so when a name appears twice the first group listed wins.
    if (group.name == name) return group.number;
  }
  return 0;
}
