#pragma once
// The GBK tables: the converter's own answers for every GBK character and for every unit of the
// basic plane, made once, the first time a text of some length needs them.
//
// GBK is a stateless code page whose characters each map on their own, so the converter's answer
// for a text is the concatenation of its answers for the characters, taken where a character
// starts as the converter sees it: a lead byte followed by a trail byte is a pair, any other
// byte stands alone. A character the tables leave out (a surrogate, a lead byte alone, a
// character the converter does not give an answer for on its own) goes through the converter.
// Short texts, the literals among them, are not worth making the tables for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

inline bool is_gbk_lead(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

inline bool is_gbk_trail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Marks a table entry the converter's answer was not taken for. No GBK pair maps to U+FFFF, a
// non-character.
constexpr char16_t no_unit = u'\uFFFF';

constexpr std::size_t trail_count = 0xFF - 0x40;  // 0x40..0xFE, 0x7F among them but never used

inline std::size_t pair_index(unsigned char lead, unsigned char trail) {
  return static_cast<std::size_t>(lead - 0x81) * trail_count + (trail - 0x40);
}

// The two bytes from 0x80 up that neither lead a pair nor follow a lead byte stand alone, after
// the pairs in the table.
constexpr std::size_t pair_count = (0xFE - 0x81 + 1) * trail_count;
constexpr unsigned char lone_bytes[] = {0x80, 0xFF};

// Where the table holds the character from `start` to `end`; nothing for a lead byte alone.
inline std::optional<std::size_t> character_index(std::string_view text, std::size_t start,
                                                  std::size_t end) {
  const auto first = static_cast<unsigned char>(text[start]);
  if (end == start + 2) return pair_index(first, static_cast<unsigned char>(text[start + 1]));
  if (first == lone_bytes[0]) return pair_count;
  if (first == lone_bytes[1]) return pair_count + 1;
  return std::nullopt;
}

// The unit of each GBK pair (at pair_index), and of each lone byte (after the pairs); a character
// that does not make one unit of its own holds no_unit.
const std::vector<char16_t>& unit_of_character();

// The GBK form of each unit of the basic plane: below 0x100 one byte, otherwise the lead byte in
// the high half and the trail byte in the low one; no_gbk for a surrogate, for a unit the
// converter did not give one or two bytes for on its own, and for a unit whose pair the converter
// does not read back as that unit. So every pair in the table reads back, and the Chinese text of
// a page needs no further look-up to know that its units are those its GBK reads back as.
constexpr std::uint16_t no_gbk = 0xFFFF;
const std::vector<std::uint16_t>& gbk_of_unit();

// Whether the GBK form `form` that gbk_of_unit holds for `unit` reads back as `unit`.
bool reads_back(char16_t unit, std::uint16_t form);

// Whether a text of `length` converts through unit_of_character (from GBK) or gbk_of_unit (to
// GBK): a text of shortest_tabled_text or more makes the table, and once it is made texts of any
// length use it.
bool unit_table_in_use(std::size_t length);
bool gbk_table_in_use(std::size_t length);
