/*
 * Checks each key found in the settings file against a fixed table of group and name pairs. For a
 * key whose name is unknown, or that sits in the wrong group, it makes one warning line; a key
 * that matches makes none. Each key is split at its first "/" into group and name before the
 * lookup.
 */
#include "app/settings_keys.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct SettingsKey {
  std::string_view group;
  std::string_view name;
};

// Every key the program reads from the settings file.
constexpr std::array<SettingsKey, 8> known_keys = {{
    {"search", "site"},
    {"search", "definition"},
    {"network", "proxy"},
    {"client", "kind"},
    {"client", "address"},
    {"client", "token"},
    {"client", "user"},
    {"client", "password"},
}};

std::string where(std::string_view group, std::string_view name) {
  // "x" with no group shows as "x (in no group)"; "proxy" in "network" shows as "[network] proxy".
  if (group.empty()) return std::string(name) + " (in no group)";
  return "[" + std::string(group) + "] " + std::string(name);
}

}  // namespace

std::vector<std::string> settings_key_warnings(const std::string& settings_file,
                                               const std::vector<std::string>& keys_found) {
  std::vector<std::string> warnings;
  for (const std::string& key : keys_found) {
    // Only the first "/" splits, so "a/b/c" has the name "b/c", which matches no known name.
    const std::size_t slash = key.find('/');
    const std::string_view group =
        slash == std::string::npos ? std::string_view() : std::string_view(key).substr(0, slash);
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(key)
                                      : std::string_view(key).substr(slash + 1);
    // Matching by name first lets a known name in the wrong group get a hint: "site" at top level
    // gives "ignored here; it belongs in group [search]".
    const auto same_name = [&](const SettingsKey& known) { return known.name == name; };
    const auto* known = std::find_if(known_keys.begin(), known_keys.end(), same_name);
    const std::string prefix = settings_file + ": " + where(group, name) + ": ";
    if (known == known_keys.end()) {
      warnings.push_back(prefix + "unknown key, ignored");
    } else if (known->group != group) {
      warnings.push_back(prefix + "ignored here; it belongs in group [" +
                         std::string(known->group) + "]");
    }
  }
  return warnings;
}
