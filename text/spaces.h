#pragma once
// The spaces the program trims: the ASCII space and the full-width space, which GBK writes
// A1 A1 and UTF-8 E3 80 80. A caller whose text comes from elsewhere (a pasted line, a header on
// the wire, a setting) names its other one-byte spaces, tabs and line breaks among them. Like
// text/types.h this header depends on nothing of the program, so every layer, the platform
// stand-ins included, may use it.

#include <cstddef>
#include <string_view>

// How the text writes the full-width space, and whether it counts as a space at all.
enum class FullWidthSpace { gbk, utf8, not_a_space };

// `text` without spaces at either end: the ASCII space, the full-width space in the text's own
// writing and any byte of `other_spaces`. In GBK a byte of 0x80 or above starts a two-byte
// character, so a full-width space is one only where a character starts, and the trail byte
// of a character is never taken for part of one.
constexpr std::string_view trimmed(std::string_view text, std::string_view other_spaces = {},
                                   FullWidthSpace full_width = FullWidthSpace::gbk) {
  const std::string_view wide = full_width == FullWidthSpace::gbk    ? "\xA1\xA1"
                                : full_width == FullWidthSpace::utf8 ? "\xE3\x80\x80"
                                                                     : "";
  const auto space_at = [&](std::size_t index) -> std::size_t {
    if (!wide.empty() && text.substr(index).starts_with(wide)) return wide.size();
    const char byte = text[index];
    return byte == ' ' || other_spaces.find(byte) != std::string_view::npos ? 1 : 0;
  };
  if (full_width != FullWidthSpace::gbk) {
    // Neither a one-byte space nor E3 80 80 can end inside a UTF-8 character: trim from both ends.
    while (!text.empty() && space_at(0) != 0) text.remove_prefix(space_at(0));
    while (!text.empty()) {
      if (!wide.empty() && text.ends_with(wide)) {
        text.remove_suffix(wide.size());
      } else if (space_at(text.size() - 1) != 0) {
        text.remove_suffix(1);
      } else {
        break;
      }
    }
    return text;
  }
  // A GBK text is read from its start, so that its characters are told apart.
  std::size_t first = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = space_at(i); space != 0) {
      i += space;
      continue;
    }
    const bool two_bytes = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size();
    if (first == text.size()) first = i;
    i += two_bytes ? 2 : 1;
    end = i;
  }
  return first == text.size() ? std::string_view() : text.substr(first, end - first);
}
