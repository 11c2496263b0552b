#include "sites/shielded_characters.h"

#include <array>

#include "sites/utf8_character.h"

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// U+3000 is a space, and is answered correctly, so it splits its range.
constexpr std::array<Range, 4> shielded_ranges = {
    {{0x00A1, 0x0499}, {0x2C5E, 0x2FFF}, {0x3001, 0x3057}, {0xFB26, 0xFEFE}}};
constexpr char32_t first_stand_in = 0xF0000;

constexpr char32_t stand_in_count() {
  char32_t count = 0;
  for (const Range& range : shielded_ranges) count += range.last - range.first + 1;
  return count;
}

std::optional<char32_t> stand_in_for(char32_t character) {
  char32_t offset = 0;
  for (const Range& range : shielded_ranges) {
    if (character >= range.first && character <= range.last) {
      return first_stand_in + offset + (character - range.first);
    }
    offset += range.last - range.first + 1;
  }
  return std::nullopt;
}

std::optional<char32_t> shielded_character(char32_t stand_in) {
  if (stand_in < first_stand_in || stand_in >= first_stand_in + stand_in_count()) {
    return std::nullopt;
  }
  char32_t offset = stand_in - first_stand_in;
  for (const Range& range : shielded_ranges) {
    if (offset <= range.last - range.first) return range.first + offset;
    offset -= range.last - range.first + 1;
  }
  return std::nullopt;
}

// The well-formed character at `at` and its length in bytes; nothing for any other byte.
std::optional<std::pair<char32_t, std::size_t>> character_at(std::string_view text,
                                                             std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t character = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (byte & 0x3F);
  }
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < shortest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair(character, length);
}

template <typename Swap>
std::string swapped(std::string_view text, Swap swap) {
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  std::size_t at = 0;
  while (at < text.size()) {
    if (const auto read = character_at(text, at)) {
      if (const std::optional<char32_t> other = swap(read->first)) {
        append_utf8(result, *other);
        at += read->second;
        continue;
      }
      result.append(text.substr(at, read->second));
      at += read->second;
      continue;
    }
    result += text[at++];
  }
  return result;
}

}  // namespace

ShieldedText shielded(std::string_view utf8) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto read = character_at(utf8, at);
    if (read && shielded_character(read->first)) return {"", std::pair(line, column)};
    if (utf8[at] == '\n') {
      ++line;
      column = 0;
    }
    ++column;
    at += read ? read->second : 1;
  }
  return {swapped(utf8, stand_in_for), std::nullopt};
}

std::string unshielded(std::string_view text) {
  return swapped(text, shielded_character);
}
