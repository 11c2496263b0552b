#pragma once
// Definitions for the tests of the routines that read pages under them.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "regex/named_pattern.h"
#include "sites/site_definition.h"
#include "text/code_pages.h"

// `pattern_utf8` made ready as the reader makes a definition's pattern ready.
inline NamedPattern named_pattern(const std::string& pattern_utf8) {
  std::variant<NamedPattern, PatternRefusal> read = read_named_pattern(utf8_to_gbk(pattern_utf8));
  if (const auto* refusal = std::get_if<PatternRefusal>(&read)) {
    ADD_FAILURE() << pattern_utf8 << ": " << refusal->message;
    return {};
  }
  return std::get<NamedPattern>(read);
}

inline SiteDefinition definition_with_rows(const std::string& pattern_utf8,
                                           TitleMode title = TitleMode::as_written) {
  SiteDefinition definition;
  definition.name = "test";
  definition.addresses = {"http://127.0.0.1:1"};
  definition.page_path = "/s/{keyword}/{page}/";
  definition.results = named_pattern(pattern_utf8);
  definition.title = title;
  return definition;
}
