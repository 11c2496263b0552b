/*
 * Reads a pattern that may name its groups into the engine's dialect in three stages. PCRE2 first
 * compiles the pattern as written, so a syntax error keeps PCRE2's message and offset. One scan
 * then copies the pattern into engine_pattern, writing each named group as a plain one with its
 * number, and refuses at its offset what the dialect lacks. Last, the rewritten pattern is run
 * once on an empty subject.
 */
#include "platform/regex_automation/named_groups.h"

#include <memory>
#include <optional>

#include "platform/regex_automation/pattern_syntax.h"
#include "platform/regex_automation/pcre2_handles.h"
#include "platform/regex_automation/regexp_engine.h"

namespace {

std::string error_message(int error) {
  PCRE2_UCHAR16 buffer[256];
  // A negative length, which PCRE2 answers for an unknown code or a buffer too short, leaves the
  // message empty.
  const int length = pcre2_get_error_message(error, buffer, std::size(buffer));
  std::string message;
  for (int i = 0; i < length; ++i) {
    message.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?');
  }
  return message;
}

// PCRE2's verdict on the pattern as written, with the options the engine compiles with.
std::optional<PatternFault> compile_fault(std::u16string_view pattern) {
  const CompileContext context = dialect_compile_context();
  if (!context) return PatternFault{"out of memory", 0};
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  const Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                dialect_compile_flags, &error, &error_offset, context.get()));
  if (code) return std::nullopt;
  return PatternFault{error_message(error), error_offset};
}

bool starts_name(char16_t unit) {
  // A digit first is no name, so "(?<1" and the lookbehind "(?<=" are not read as named groups and
  // meet the unsupported-group check instead.
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'_';
}

// The length of the opening "(?<", "(?'" or "(?P<" of a named group at `at`; 0 for none.
std::size_t name_opening_length(std::u16string_view pattern, std::size_t at) {
  const std::u16string_view rest = pattern.substr(at);
  for (std::u16string_view opening : {u"(?<", u"(?'", u"(?P<"}) {
    if (rest.starts_with(opening) && rest.size() > opening.size() &&
        starts_name(rest[opening.size()])) {
      return opening.size();
    }
  }
  return 0;
}

bool is_quantifier(char16_t unit) {
  return unit == u'*' || unit == u'+' || unit == u'?';
}

}  // namespace

std::variant<NamedGroups, PatternFault> read_named_groups(std::u16string_view pattern) {
  if (std::optional<PatternFault> fault = compile_fault(pattern)) return *fault;
  NamedGroups named;
  std::size_t group_count = 0;
  bool in_class = false;
  bool after_quantifier = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t unit = pattern[i];
    // Only the piece right before counts: the flag is cleared for each unit and set again by a
    // quantifier, so "a*+" is refused while "a*?" passes.
    const bool quantified = after_quantifier;
    after_quantifier = false;
    // An escape is copied as two units, so "\(" opens no group; \k and \g are refused outside a
    // class but copied inside one.
    if (unit == u'\\' && i + 1 < pattern.size()) {
      if (!in_class && (pattern[i + 1] == u'k' || pattern[i + 1] == u'g')) {
        return PatternFault{"back references by name or by \\g are not supported", i};
      }
      named.engine_pattern += pattern.substr(i, 2);
      ++i;
      continue;
    }
    if (in_class) {
      named.engine_pattern += unit;
      in_class = unit != u']';
      continue;
    }
    if (unit == u'[') {
      // "[]" and "[^]" are whole classes in this dialect; otherwise a "]" first is a member.
      std::size_t end = i + 1;
      if (end < pattern.size() && pattern[end] == u'^') ++end;
      in_class = !(end < pattern.size() && pattern[end] == u']');
      named.engine_pattern += pattern.substr(i, end + 1 - i);
      i = end;
      continue;
    }
    if (unit == u'(') {
      if (const std::size_t opening = name_opening_length(pattern, i)) {
        const char16_t closing = pattern[i + opening - 1] == u'\'' ? u'\'' : u'>';
        const std::size_t name_end = pattern.find(closing, i + opening);
        // PCRE2 accepted the pattern, so the closing quote or ">" is there. Example:
        // "(?<year>\d+)" becomes "(\d+)" with ("year", 1); the pre-increment numbers groups from
        // 1.
        named.numbers.emplace_back(pattern.substr(i + opening, name_end - (i + opening)),
                                   ++group_count);
        named.engine_pattern += u'(';
        i = name_end;
        continue;
      }
      const std::u16string_view rest = pattern.substr(i);
      // Beyond plain groups only "(?:", "(?=" and "(?!" pass; "(?i)", "(?>" and verbs such as
      // "(*FAIL)" are refused here.
      if (rest.starts_with(u"(*") || (rest.starts_with(u"(?") && !rest.starts_with(u"(?:") &&
                                      !rest.starts_with(u"(?=") && !rest.starts_with(u"(?!"))) {
        return PatternFault{"this kind of group is not supported", i};
      }
      // Only a plain "(" captures, so only it takes a number, in the order of opening parentheses.
      if (!rest.starts_with(u"(?")) ++group_count;
    } else if (is_quantifier(unit)) {
      if (quantified && unit == u'+') {
        return PatternFault{"possessive quantifiers are not supported", i};
      }
      after_quantifier = true;
    } else if (unit == u'{') {
      // A "{" that pattern_piece reads as a count is copied whole and marks a quantifier, so
      // "a{2}+" is refused; one that starts no count goes on as a literal.
      const PatternPiece piece = pattern_piece(pattern, i);
      if (piece.kind == PieceKind::quantifier) {
        const std::size_t length = piece.length;
        named.engine_pattern += pattern.substr(i, length);
        i += length - 1;
        after_quantifier = true;
        continue;
      }
    }
    named.engine_pattern += unit;
  }
  // What the dialect refuses beyond the above still fails here rather than at the first search.
  if (!regexp_execute(named.engine_pattern, RegexpOptions{},
                      std::make_shared<const std::u16string>())) {
    return PatternFault{"the engine does not accept this pattern", 0};
  }
  return named;
}
