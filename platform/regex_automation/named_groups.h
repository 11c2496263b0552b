#pragma once
// Patterns that name their groups, as site definitions write them: "(?<name>...)", also written
// "(?'name'...)" or "(?P<name>...)". The engine's dialect numbers its groups and names none, so a
// named pattern is read here into the dialect: each named group written as a plain group, and
// the number that group has, counted like every group by its opening parenthesis. A pattern that
// does not compile is reported with PCRE2's message and offset, read as the engine reads it
// (\uXXXX escapes, "[^]", ...); one that PCRE2 takes but the dialect does not (lookbehind, atomic
// groups, possessive quantifiers, verbs, back references by name) is reported where the dialect
// stops.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct NamedGroups {
  std::u16string engine_pattern;
  // Each name with its group number, in the order of the groups.
  std::vector<std::pair<std::u16string, std::size_t>> numbers;
};

struct PatternFault {
  std::string message;
  // In code units of the pattern as written.
  std::size_t offset = 0;
};

std::variant<NamedGroups, PatternFault> read_named_groups(std::u16string_view pattern);
