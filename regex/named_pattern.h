#pragma once
// A GBK pattern that names its groups, such as "(?<title>.*?)", made ready for the regular
// expression object, which numbers groups only (see platform/regex_automation/named_groups.h).

#include <variant>
#include <vector>

#include "text/types.h"

struct NamedGroup {
  Text name;
  int number = 0;
};

struct NamedPattern {
  // The pattern with each named group written as a plain group, for RegexObject::create.
  Text pattern;
  std::vector<NamedGroup> groups;
};

// Why a pattern cannot be used, and where: `offset` counts the pattern's characters from 0.
struct PatternRefusal {
  Text message;
  int offset = 0;
};

std::variant<NamedPattern, PatternRefusal> read_named_pattern(const Text& pattern);

// The number of the group called `name`; 0 when there is none.
int group_number(const NamedPattern& pattern, const Text& name);
