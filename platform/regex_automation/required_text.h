#pragma once
// A run of characters that every match of a pattern holds, for a pattern none of whose matches
// can hold a line feed. A match then lies on one line, and on a line that holds the run, so a
// search may skip every line without it: the engine is asked only for attempts from the start of
// such a line (or where the search stands) up to the run. A result page whose hits are a few
// lines among many lines of other markup is searched mostly by this scan for the run.
//
// The pattern is read as the engine reads it (PCRE2 syntax, after the dialect's own rewriting),
// and only where it is plain enough to be sure: a pattern with an alternation outside groups, an
// escape that may stand for a line feed or for a class holding one, a negated class, a back
// reference or a class range over the line feed has no run to skip by.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct RequiredText {
  // Where case is ignored, only letters whose one other case is their ASCII counterpart are
  // taken into the run, in lower case; the subject's letters are folded to compare.
  std::u16string units;
  bool ignore_case = false;
};

// The longest such run of `engine_pattern`, when it has one of at least two characters.
std::optional<RequiredText> required_text(std::u16string_view engine_pattern, bool ignore_case);

// Where the run first stands in `subject` at or after `from`; npos when nowhere.
std::size_t find_required_text(const RequiredText& text, std::u16string_view subject,
                               std::size_t from);
