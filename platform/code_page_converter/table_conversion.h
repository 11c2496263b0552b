#pragma once
// Whole texts converted through the GBK tables (gbk_tables.h) rather than by a call of the
// converter for each text: the same answers, character by character, with the converter's own
// steps for whatever the tables leave out. Each conversion runs to the end of its input.

#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// GBK to UTF-16 into `target`, which has room for a unit per byte; answers the units written,
// nothing on failure.
std::optional<std::size_t> gbk_to_units_by_table(std::string_view text, char16_t* target);

// The same for a text made only of ASCII and of pairs that `accepted` holds at lead << 8 | trail
// and the table holds; nothing as soon as a character is neither, whatever was written by then.
std::optional<std::size_t> accepted_gbk_to_units_by_table(std::string_view text, char16_t* target,
                                                          const std::bitset<0x10000>& accepted);

// UTF-16 to GBK into `target`, which has room for three bytes a unit; answers the bytes written,
// nothing on failure.
std::optional<std::size_t> units_to_gbk_by_table(std::u16string_view units, char* target);

struct Utf8ToGbk {
  std::size_t gbk_size = 0;
  // Whether every character of the GBK reads back as the character it came from: then the units
  // the conversion decoded are those the GBK reads back as.
  bool units_read_back = false;
};

// UTF-8 to GBK into `target`, which has room for `room` bytes: the two steps of the converter,
// through UTF-16, fused. `units` gets the units decoded on the way and a zero unit after them;
// they are the GBK's own only where units_read_back says so. The room `units` holds is used
// again. Nothing when the GBK does not fit or a step fails.
std::optional<Utf8ToGbk> utf8_to_gbk_by_table(std::string_view text, char* target, std::size_t room,
                                              std::u16string& units);
