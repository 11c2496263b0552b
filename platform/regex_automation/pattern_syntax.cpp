/*
 * Measures the one piece that starts at an offset: a switch on its first unit picks the kind, and
 * two helpers measure counted quantifiers and classes. Every length is at least 1 and stops at the
 * pattern's end, so a caller that steps by lengths visits each unit once.
 */
#include "platform/regex_automation/pattern_syntax.h"

#include <algorithm>

namespace {

// The length of the counted quantifier "{n}", "{n,}" or "{n,m}" at the start of `text`; 0 when
// it is none (the brace is then a literal).
std::size_t counted_quantifier_length(std::u16string_view text) {
  std::size_t i = 1;
  auto digits = [&] {
    std::size_t first = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    return i > first;
  };
  // "{2,5}" gives 5; "{,5}" and an unclosed "{2" give 0.
  if (!digits()) return 0;
  if (i < text.size() && text[i] == u',') {
    ++i;
    digits();
  }
  return i < text.size() && text[i] == u'}' ? i + 1 : 0;
}

PatternPiece class_at(std::u16string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  if (i < pattern.size() && pattern[i] == u'^') ++i;
  // "[]" has length 2 and "[^]" 3.
  if (i < pattern.size() && pattern[i] == u']') return {PieceKind::char_class, i + 1 - open};
  while (i < pattern.size() && pattern[i] != u']') {
    // A backslash takes the unit after it, so "[a\]b]" has length 6.
    i += pattern[i] == u'\\' && i + 1 < pattern.size() ? 2 : 1;
  }
  if (i == pattern.size()) return {PieceKind::char_class, i - open, false};
  return {PieceKind::char_class, i + 1 - open};
}

}  // namespace

PatternPiece pattern_piece(std::u16string_view pattern, std::size_t at) {
  switch (pattern[at]) {
    case u'\\':
      return {PieceKind::escape, at + 1 < pattern.size() ? 2u : 1u};
    case u'[':
      return class_at(pattern, at);
    case u'(':
      if (at + 1 < pattern.size() && pattern[at + 1] == u'?') {
        // "(?" at the pattern's end has length 2.
        return {PieceKind::group_open, std::min<std::size_t>(3, pattern.size() - at)};
      }
      return {PieceKind::group_open};
    case u')':
      return {PieceKind::group_close};
    case u'|':
      return {PieceKind::alternation};
    case u'*':
    case u'+':
    case u'?':
      return {PieceKind::quantifier};
    case u'{':
      if (const std::size_t length = counted_quantifier_length(pattern.substr(at))) {
        return {PieceKind::quantifier, length};
      }
      return {PieceKind::literal};
    case u'.':
    case u'^':
    case u'$':
      return {PieceKind::dot_or_anchor};
    default:
      return {PieceKind::literal};
  }
}
