#pragma once
// The engine's pattern syntax read piece by piece, as the dialect reads it: the one reading that
// the engine's rewriting of a pattern and the finder of a pattern's required text share.

#include <cstddef>
#include <string_view>

enum class PieceKind {
  literal,        // one unit that stands for itself ("]", "}" and a "{" that starts no count too)
  escape,         // a backslash and the unit after it; a backslash at the very end alone
  char_class,     // "[" to its "]": "[]" and "[^]" are whole classes, "\]" does not close one
  group_open,     // "(", or "(?" and the unit after it
  group_close,    // ")"
  alternation,    // "|"
  quantifier,     // "*", "+", "?" or a counted "{n}", "{n,}", "{n,m}"; a lazy "?" after one is
                  // a piece of its own
  dot_or_anchor,  // ".", "^", "$"
};

struct PatternPiece {
  PieceKind kind = PieceKind::literal;
  std::size_t length = 1;  // the units of the pattern it takes
  // A class whose "]" the pattern lacks runs to the pattern's end.
  bool closed = true;
};

// The piece that starts at `at`, which lies inside `pattern`.
PatternPiece pattern_piece(std::u16string_view pattern, std::size_t at);
