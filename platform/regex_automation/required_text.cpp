#include "platform/regex_automation/required_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/regex_automation/pattern_syntax.h"
#include "text/ascii_case.h"

namespace {

constexpr std::size_t shortest_run = 2;

bool is_ascii_alphanumeric(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
         (unit >= u'A' && unit <= u'Z');
}

// A backslash before an ASCII character that is neither letter nor digit makes it literal.
std::optional<char16_t> escaped_literal(char16_t unit) {
  if (unit < 0x80 && unit != u'\n' && !is_ascii_alphanumeric(unit)) return unit;
  return std::nullopt;
}

// Escaped letters for classes that hold no line feed, and assertions.
bool is_safe_escape_letter(char16_t unit) {
  return unit == u'd' || unit == u'w' || unit == u'b' || unit == u'B';
}

enum class MemberKind { unit, class_escape, unsure };

struct ClassMember {
  MemberKind kind;
  char16_t unit = 0;
};

// The member of a class at `at`, which is moved past it: a unit, a class escape (\d, \w), or
// anything that may hold a line feed or that is not plain enough to be sure of.
ClassMember class_member(std::u16string_view pattern, std::size_t& at) {
  const char16_t unit = pattern[at];
  if (unit == u'\\') {
    if (at + 1 >= pattern.size()) return {MemberKind::unsure};
    const char16_t escaped = pattern[at + 1];
    at += 2;
    if (const auto literal = escaped_literal(escaped)) return {MemberKind::unit, *literal};
    if (escaped == u'd' || escaped == u'w') return {MemberKind::class_escape};
    return {MemberKind::unsure};
  }
  ++at;
  if (unit == u'\n') return {MemberKind::unsure};
  if (unit == u'[' && at < pattern.size() && pattern[at] == u':') return {MemberKind::unsure};
  return {MemberKind::unit, unit};
}

// Whether the class `piece` ("[" to "]") can hold no line feed, plain enough to be sure.
bool class_without_line_feed(std::u16string_view piece) {
  if (piece.size() < 2 || piece.back() != u']') return false;
  const std::u16string_view members = piece.substr(1, piece.size() - 2);
  if (!members.empty() && members.front() == u'^') return false;
  std::size_t i = 0;
  while (i < members.size()) {
    const ClassMember low = class_member(members, i);
    if (low.kind == MemberKind::unsure) return false;
    if (i + 1 < members.size() && members[i] == u'-') {
      ++i;
      const ClassMember high = class_member(members, i);
      if (low.kind != MemberKind::unit || high.kind != MemberKind::unit) return false;
      if (low.unit <= u'\n' && u'\n' <= high.unit) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<RequiredText> required_text(std::u16string_view pattern, bool ignore_case) {
  std::u16string longest;
  std::u16string run;
  auto end_run = [&] {
    if (run.size() > longest.size()) longest = run;
    run.clear();
  };
  int depth = 0;
  for (std::size_t i = 0; i < pattern.size();) {
    const PatternPiece piece = pattern_piece(pattern, i);
    std::optional<char16_t> literal;
    switch (piece.kind) {
      case PieceKind::escape:
        if (piece.length < 2) return std::nullopt;
        literal = escaped_literal(pattern[i + 1]);
        if (!literal && !is_safe_escape_letter(pattern[i + 1])) return std::nullopt;
        break;
      case PieceKind::char_class:
        if (!piece.closed || !class_without_line_feed(pattern.substr(i, piece.length))) {
          return std::nullopt;
        }
        break;
      case PieceKind::group_open:
        ++depth;
        break;
      case PieceKind::group_close:
        --depth;
        break;
      case PieceKind::alternation:
        if (depth == 0) return std::nullopt;
        break;
      case PieceKind::quantifier:
      case PieceKind::dot_or_anchor:
        break;
      case PieceKind::literal:
        if (pattern[i] == u'\n') return std::nullopt;
        literal = pattern[i];
        break;
    }
    const std::size_t next = i + piece.length;
    const bool quantified =
        next < pattern.size() && pattern_piece(pattern, next).kind == PieceKind::quantifier;
    const bool takes_part = literal && depth == 0 && !quantified;
    if (takes_part && !ignore_case) {
      run += *literal;
    } else if (takes_part && *literal < 0x80 && fold_ascii(*literal) != u'k' &&
               fold_ascii(*literal) != u's') {
      run += fold_ascii(*literal);
    } else {
      end_run();
    }
    i = next;
  }
  end_run();
  if (longest.size() < shortest_run) return std::nullopt;
  RequiredText text;
  text.units = std::move(longest);
  text.ignore_case = ignore_case;
  return text;
}

std::size_t find_required_text(const RequiredText& text, std::u16string_view subject,
                               std::size_t from) {
  const std::size_t length = text.units.size();
  if (from > subject.size() || subject.size() - from < length) return std::u16string_view::npos;
  const std::size_t last_start = subject.size() - length;
  auto stands_at = [&](std::size_t at) {
    for (std::size_t i = 0; i < length; ++i) {
      const char16_t unit = subject[at + i];
      if ((text.ignore_case ? fold_ascii(unit) : unit) != text.units[i]) return false;
    }
    return true;
  };
  std::size_t at = from;
#if defined(__GNUC__)
  // Sixteen places at a time: only where the run's first and last units both stand is the whole
  // run compared, which on markup is seldom. A letter of either case, where case is ignored, is
  // its lower case with the case bit set.
  using Units = std::uint16_t __attribute__((vector_size(16)));
  constexpr std::size_t places = sizeof(Units) / sizeof(std::uint16_t);
  auto every = [](char16_t unit) {
    Units units{};
    return units + static_cast<std::uint16_t>(unit);
  };
  auto case_bit_of = [&](char16_t unit) {
    return every(text.ignore_case && unit >= u'a' && unit <= u'z' ? 0x20 : 0);
  };
  const Units first = every(text.units.front());
  const Units last = every(text.units.back());
  const Units first_case_bit = case_bit_of(text.units.front());
  const Units last_case_bit = case_bit_of(text.units.back());
  auto candidates = [&](std::size_t place) {
    Units firsts;
    Units lasts;
    std::memcpy(&firsts, subject.data() + place, sizeof firsts);
    std::memcpy(&lasts, subject.data() + place + length - 1, sizeof lasts);
    return ((firsts | first_case_bit) == first) & ((lasts | last_case_bit) == last);
  };
  for (; at + 2 * places - 1 <= last_start; at += 2 * places) {
    const auto both = candidates(at) | candidates(at + places);
    std::array<std::uint64_t, sizeof both / sizeof(std::uint64_t)> words{};
    std::memcpy(words.data(), &both, sizeof words);
    if ((words[0] | words[1]) == 0) continue;
    for (std::size_t place = at; place < at + 2 * places; ++place) {
      if (stands_at(place)) return place;
    }
  }
#endif
  for (; at <= last_start; ++at) {
    if (stands_at(at)) return at;
  }
  return std::u16string_view::npos;
}
