#pragma once
// The TOML library asks, at some places of a file, whether a character is a space; for the
// characters U+00A1 to U+0499, U+2C5E to U+3057 (U+3000 aside: the Kangxi radicals, the CJK
// punctuation and the first kana among them) and U+FB26 to U+FEFE its answer runs into undefined
// behaviour. So the reader hands
// it the file with each of those characters swapped for one of the private-use characters from
// U+F0000 on, which it reads like any other character, and swaps them back in every text it
// takes out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct ShieldedText {
  std::string text;
  // Where the file already holds one of the stand-ins, which could not be told apart: the line
  // and the column, counted from 1 in characters.
  std::optional<std::pair<std::size_t, std::size_t>> stand_in_place;
};

// Only well-formed UTF-8 is read as characters; every other byte stays as it is.
ShieldedText shielded(std::string_view utf8);
std::string unshielded(std::string_view text);
