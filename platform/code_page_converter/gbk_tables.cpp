/*
 * Builds the two GBK tables by running ICU's GBK converter once over every possible input and
 * keeping only the answers that stand for one whole character. unit_of_character comes from one
 * long string of every pair and lone byte. gbk_of_unit comes from every non-surrogate unit of the
 * basic plane, and it calls unit_of_character so that it keeps only pairs that read back. Each
 * table is made once behind a function-local static and kept past program end. An atomic flag set
 * after it is made lets texts of any length use it.
 */
#include "platform/code_page_converter/gbk_tables.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/code_page_converter/code_page_numbers.h"
#include "platform/code_page_converter/icu_steps.h"
#include "platform/threads/program_end.h"

namespace {

std::vector<char16_t> make_unit_of_character() {
  // One slot per pair position and one per lone byte, laid out as character_index expects; any
  // character the converter does not turn into a single unit keeps no_unit.
  std::vector<char16_t> unit_of_character(pair_count + std::size(lone_bytes), no_unit);
  // Each character followed by a space, which is no trail byte: whatever the converter makes of
  // the character, the space after it starts afresh.
  std::string characters;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      // is_gbk_trail skips 0x7F, so the slot pair_index gives it keeps no_unit.
      if (!is_gbk_trail(static_cast<unsigned char>(trail))) continue;
      characters += {static_cast<char>(lead), static_cast<char>(trail), ' '};
    }
  }
  for (unsigned char lone : lone_bytes) {
    characters += {static_cast<char>(lone), ' '};
  }
  // Each byte makes at most one unit, so a unit per input byte is room enough; offsets[k] is the
  // input byte that unit k came from.
  std::vector<char16_t> units(characters.size());
  std::vector<int32_t> offsets(characters.size());
  UConverter* converter = gbk_converter();
  // Without a converter, or on failure below, every slot stays no_unit and each character goes
  // through the converter.
  if (converter == nullptr) return unit_of_character;
  UErrorCode status = U_ZERO_ERROR;
  const char* source = characters.data();
  UChar* target = units.data();
  ucnv_toUnicode(converter, &target, units.data() + units.size(), &source,
                 characters.data() + characters.size(), offsets.data(), true, &status);
  if (U_FAILURE(status)) return unit_of_character;
  const auto written = static_cast<std::size_t>(target - units.data());
  // A character made one unit when the unit after its first one comes from its space.
  for (std::size_t k = 0; k + 1 < written; ++k) {
    const auto start = static_cast<std::size_t>(offsets[k]);
    if (characters[start] == ' ' || units[k] == no_unit) continue;
    const auto space = static_cast<std::size_t>(offsets[k + 1]);
    // Example: a pair at 0 with its space at 2 qualifies when unit k comes from offset 0 and unit
    // k+1 from offset 2; had the converter split it, unit k+1 would come from offset 1, and the
    // pair is skipped.
    if (characters[space] != ' ' || (space != start + 1 && space != start + 2)) continue;
    // A lead byte read alone, with its space at start+1, gets no index.
    if (const auto index = character_index(characters, start, space)) {
      unit_of_character[*index] = units[k];
    }
  }
  return unit_of_character;
}

// Workers may still convert while the program ends. Once a long text has made a table, texts of
// any length use it.
std::atomic<bool> unit_table_made{false};
std::atomic<bool> gbk_table_made{false};

// Example: pair 0xB0A1 splits into lead 0xB0 and trail 0xA1, and it reads back only if both bytes
// are valid and unit_of_pair holds exactly `unit` for them.
bool pair_reads_back(char16_t unit, std::uint16_t pair, const std::vector<char16_t>& unit_of_pair) {
  const auto lead = static_cast<unsigned char>(pair >> 8);
  const auto trail = static_cast<unsigned char>(pair & 0xFF);
  return is_gbk_lead(lead) && is_gbk_trail(trail) && unit_of_pair[pair_index(lead, trail)] == unit;
}

std::vector<std::uint16_t> make_gbk_of_unit() {
  std::vector<std::uint16_t> gbk_of_unit(0x10000, no_gbk);
  std::u16string units;
  // Surrogates are left out, so 63488 units go through in one call, in order, and offsets point
  // back into `units`.
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    if (!U16_IS_SURROGATE(unit)) units.push_back(static_cast<char16_t>(unit));
  }
  // Two bytes a unit; if the converter needs more, the call fails and every entry stays no_gbk.
  std::string bytes(2 * units.size(), '\0');
  std::vector<int32_t> offsets(bytes.size());
  UConverter* converter = gbk_converter();
  if (converter == nullptr) return gbk_of_unit;
  UErrorCode status = U_ZERO_ERROR;
  const UChar* source = units.data();
  char* target = bytes.data();
  ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size(), &source,
                   units.data() + units.size(), offsets.data(), true, &status);
  if (U_FAILURE(status)) return gbk_of_unit;
  const auto written = static_cast<std::size_t>(target - bytes.data());
  // Making this table makes the unit table first, if it is not made yet.
  const std::vector<char16_t>& unit_of_pair = unit_of_character();
  for (std::size_t k = 0; k < written;) {
    std::size_t end = k + 1;
    while (end < written && offsets[end] == offsets[k]) ++end;
    const char16_t unit = units[static_cast<std::size_t>(offsets[k])];
    const auto first = static_cast<unsigned char>(bytes[k]);
    if (end - k == 1) {
      gbk_of_unit[unit] = first;
    } else if (end - k == 2) {
      const auto pair =
          static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(bytes[k + 1]));
      // A pair that unit_of_character maps to another unit, or to no single unit, is dropped.
      if (pair_reads_back(unit, pair, unit_of_pair)) gbk_of_unit[unit] = pair;
    }
    k = end;
  }
  return gbk_of_unit;
}

}  // namespace

const std::vector<char16_t>& unit_of_character() {
  // Made once even when first calls race; never_destroyed keeps the vector for workers still
  // converting at program end, and the flag is stored only after the vector is complete.
  static const std::vector<char16_t>& table = [] {
    const auto& made = never_destroyed<const std::vector<char16_t>>(make_unit_of_character());
    unit_table_made.store(true, std::memory_order_release);
    return std::cref(made);
  }();
  return table;
}

const std::vector<std::uint16_t>& gbk_of_unit() {
  static const std::vector<std::uint16_t>& table = [] {
    const auto& made = never_destroyed<const std::vector<std::uint16_t>>(make_gbk_of_unit());
    gbk_table_made.store(true, std::memory_order_release);
    return std::cref(made);
  }();
  return table;
}

// Whether the GBK form `form` that the table holds for `unit` reads back as `unit`.
bool reads_back(char16_t unit, std::uint16_t form) {
  // Example: unit 0x41 with form 0x41 reads back, while a unit given the one-byte substitute 0x3F
  // reads back only if it is 0x3F itself.
  if (form < 0x80) return form == unit;
  if (form == lone_bytes[0]) return unit_of_character()[pair_count] == unit;
  // Every pair in gbk_of_unit passed pair_reads_back when it was stored; 0xFF and other single
  // bytes from 0x81 up count as not reading back.
  return form > 0xFF;
}

bool unit_table_in_use(std::size_t length) {
  // The acquire load pairs with the release store in unit_of_character, so a true flag means the
  // whole table is visible to this thread.
  return length >= shortest_tabled_text || unit_table_made.load(std::memory_order_acquire);
}

bool gbk_table_in_use(std::size_t length) {
  return length >= shortest_tabled_text || gbk_table_made.load(std::memory_order_acquire);
}
