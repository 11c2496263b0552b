/*
 * Checks pattern_piece, which reads one piece of a pattern at an offset and gives its kind, its
 * length in code units and whether it is closed. pieces_of walks a whole pattern with it, and the
 * test compares the written pieces.
 */
#include "platform/regex_automation/pattern_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pattern cut into its pieces, each written as its kind's letter and its text.
std::vector<std::u16string> pieces_of(std::u16string_view pattern) {
  std::vector<std::u16string> pieces;
  for (std::size_t at = 0; at < pattern.size();) {
    // The loop moves on by piece.length, so every piece that starts inside the pattern must have a
    // nonzero length.
    const PatternPiece piece = pattern_piece(pattern, at);
    // The letter is picked by the kind's enumerator value, so this string's order must follow the
    // enumeration; a '!' marks an unclosed piece, such as "[ab".
    const char16_t kinds[] = u"LECOGAQD";
    std::u16string written(1, kinds[static_cast<int>(piece.kind)]);
    if (!piece.closed) written += u'!';
    written += pattern.substr(at, piece.length);
    pieces.push_back(written);
    at += piece.length;
  }
  return pieces;
}

TEST(PatternPiece, ReadsThePatternAsTheDialectDoes) {
  struct Case {
    std::u16string pattern;
    std::vector<std::u16string> pieces;
  };
  const Case cases[] = {
      {u"a\\.b", {u"La", u"E\\.", u"Lb"}},
      {u"[]a]", {u"C[]", u"La", u"L]"}},
      {u"[^]a", {u"C[^]", u"La"}},
      {u"[a\\]b]c", {u"C[a\\]b]", u"Lc"}},
      {u"[[:alpha:]]", {u"C[[:alpha:]", u"L]"}},
      {u"[ab", {u"C![ab"}},
      {u"[a\\", {u"C![a\\"}},
      {u"(?:a)|b", {u"O(?:", u"La", u"G)", u"A|", u"Lb"}},
      {u"(a(?", {u"O(", u"La", u"O(?"}},
      {u"a*?+b{2,3}c{2,}d{2}e{,2}f{",
       {u"La", u"Q*", u"Q?", u"Q+", u"Lb", u"Q{2,3}", u"Lc", u"Q{2,}", u"Ld", u"Q{2}", u"Le", u"L{",
        u"L,", u"L2", u"L}", u"Lf", u"L{"}},
      {u"^.$\\", {u"D^", u"D.", u"D$", u"E\\"}},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(pieces_of(one.pattern), one.pieces)
        << std::string(one.pattern.begin(), one.pattern.end());
  }
}

}  // namespace
