#include "platform/code_page_converter/table_conversion.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/code_page_converter/code_page_numbers.h"
#include "platform/code_page_converter/gbk_tables.h"
#include "platform/code_page_converter/icu_steps.h"

// Every loop here runs over a whole page, so each is kept in this file with all it calls but the
// converter's own steps, which only the characters the tables leave out take.

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080;

// The end of the character that starts at `start`, as the GBK converter reads it.
std::size_t end_of_gbk_character(std::string_view text, std::size_t start) {
  if (is_gbk_lead(static_cast<unsigned char>(text[start])) && start + 1 < text.size() &&
      is_gbk_trail(static_cast<unsigned char>(text[start + 1]))) {
    return start + 2;
  }
  return start + 1;
}

constexpr std::uint64_t unit_high_bits = 0xFF80FF80FF80FF80;

// How many bytes or units of ASCII to take at once from `start`, where ASCII starts: those that
// begin the word there, the whole word as in markup, which is most of a page, or the ASCII just
// before a page's Chinese text; one where no word is left.
template <typename Unit>
std::size_t ascii_at(std::basic_string_view<Unit> text, std::size_t start) {
  constexpr std::uint64_t not_ascii = sizeof(Unit) == 1 ? high_bits : unit_high_bits;
  constexpr std::size_t word_length = sizeof(std::uint64_t) / sizeof(Unit);
  std::uint64_t word;
  if (text.size() - start < word_length) return 1;
  std::memcpy(&word, text.data() + start, sizeof word);
  const std::uint64_t other = word & not_ascii;
  return other == 0 ? word_length
                    : static_cast<std::size_t>(std::countr_zero(other)) / (8 * sizeof(Unit));
}

// Eight bytes of ASCII as eight units, in GCC's and clang's vector extension where there is one,
// which the compiler does in a few vector instructions whatever it makes of the code around it.
void widen_ascii(const unsigned char* bytes, char16_t* units) {
#if defined(__GNUC__)
  using EightBytes [[gnu::vector_size(8)]] = std::uint8_t;
  using EightUnits [[gnu::vector_size(16)]] = std::uint16_t;
  EightBytes ascii;
  std::memcpy(&ascii, bytes, sizeof ascii);
  const auto widened = __builtin_convertvector(ascii, EightUnits);
  std::memcpy(units, &widened, sizeof widened);
#else
  std::copy_n(bytes, 8, units);
#endif
}

// Copies what ascii_at counted; a whole word in a loop of known length, which the compiler
// unrolls, or widened in vector instructions.
template <typename Unit, typename Output>
void copy_ascii(const Unit* ascii, std::size_t count, Output* target) {
  constexpr std::size_t word_length = sizeof(std::uint64_t) / sizeof(Unit);
  if (count != word_length) {
    for (std::size_t k = 0; k < count; ++k) target[k] = static_cast<Output>(ascii[k]);
    return;
  }
  if constexpr (std::is_same_v<Unit, char> && std::is_same_v<Output, char16_t>) {
    widen_ascii(reinterpret_cast<const unsigned char*>(ascii), target);
  } else {
    for (std::size_t k = 0; k < word_length; ++k) target[k] = static_cast<Output>(ascii[k]);
  }
}

// GBK to UTF-16 into `target` through the table: ASCII, and the pairs the table holds that
// `takes_pair` takes, go straight in; `rest(text, start, end, target)` writes any other character
// and answers the units it wrote, or nothing to give up.
template <typename TakesPair, typename Rest>
std::optional<std::size_t> units_through_table(std::string_view text, char16_t* target,
                                               TakesPair takes_pair, Rest rest) {
  const char16_t* const table = unit_of_character().data();
  std::size_t written = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      const std::size_t count = ascii_at(text, i);
      copy_ascii(text.data() + i, count, target + written);
      written += count;
      i += count;
      continue;
    }
    // Most other characters are pairs the table holds.
    if (is_gbk_lead(lead) && i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      const char16_t unit =
          is_gbk_trail(trail) && takes_pair(lead, trail) ? table[pair_index(lead, trail)] : no_unit;
      if (unit != no_unit) {
        target[written++] = unit;
        i += 2;
        continue;
      }
    }
    const std::size_t end = end_of_gbk_character(text, i);
    const std::optional<std::size_t> rest_written = rest(text, i, end, target + written);
    if (!rest_written) return std::nullopt;
    written += *rest_written;
    i = end;
  }
  return written;
}

}  // namespace

// GBK to UTF-16 into `target`, which has room for a unit per byte.
std::optional<std::size_t> gbk_to_units_by_table(std::string_view text, char16_t* target) {
  const char16_t* const table = unit_of_character().data();
  return units_through_table(
      text, target, [](unsigned char, unsigned char) { return true; },
      [table](std::string_view gbk, std::size_t start, std::size_t end,
              char16_t* into) -> std::optional<std::size_t> {
        const std::optional<std::size_t> index = character_index(gbk, start, end);
        const char16_t unit = index ? table[*index] : no_unit;
        if (unit != no_unit) {
          *into = unit;
          return 1;
        }
        return convert_to_utf16(CP_GBK, gbk.substr(start, end - start), into, end - start);
      });
}

std::optional<std::size_t> accepted_gbk_to_units_by_table(std::string_view text, char16_t* target,
                                                          const std::bitset<0x10000>& accepted) {
  return units_through_table(
      text, target,
      [&accepted](unsigned char lead, unsigned char trail) {
        return accepted[static_cast<std::size_t>(lead) << 8 | trail];
      },
      [](std::string_view, std::size_t, std::size_t, char16_t*) -> std::optional<std::size_t> {
        return std::nullopt;
      });
}

namespace {

// Appends the GBK form of one unit of the basic plane that the table holds; false when it holds
// none.
bool append_gbk_of(char16_t unit, const std::uint16_t* table, char*& target) {
  const std::uint16_t gbk = table[unit];
  if (gbk == no_gbk) return false;
  if (gbk < 0x100) {
    *target++ = static_cast<char>(gbk);
  } else {
    *target++ = static_cast<char>(gbk >> 8);
    *target++ = static_cast<char>(gbk & 0xFF);
  }
  return true;
}

// The end of the character that starts at `start`: a surrogate pair, or one unit.
std::size_t end_of_utf16_character(std::u16string_view units, std::size_t start) {
  return U16_IS_LEAD(units[start]) && start + 1 < units.size() && U16_IS_TRAIL(units[start + 1])
             ? start + 2
             : start + 1;
}
}  // namespace

// UTF-16 to GBK into `target`, which has room for three bytes a unit.
std::optional<std::size_t> units_to_gbk_by_table(std::u16string_view units, char* target) {
  char* const target_end = target + most_bytes_a_unit * units.size();
  const std::uint16_t* const table = gbk_of_unit().data();
  char* end_of_written = target;
  for (std::size_t i = 0; i < units.size();) {
    if (units[i] < 0x80) {
      const std::size_t count = ascii_at(units, i);
      copy_ascii(units.data() + i, count, end_of_written);
      end_of_written += count;
      i += count;
    } else if (append_gbk_of(units[i], table, end_of_written)) {
      ++i;
    } else {
      const std::size_t end = end_of_utf16_character(units, i);
      const std::optional<std::size_t> converted =
          convert_from_utf16(CP_GBK, units.substr(i, end - i), end_of_written,
                             static_cast<std::size_t>(target_end - end_of_written));
      if (!converted) return std::nullopt;
      end_of_written += *converted;
      i = end;
    }
  }
  return static_cast<std::size_t>(end_of_written - target);
}

namespace {

// The length of the well-formed UTF-8 character at `start` and its code point, or nothing when
// none starts there.
std::optional<std::pair<std::size_t, char32_t>> utf8_character(std::string_view text,
                                                               std::size_t start) {
  const auto length = static_cast<int32_t>(text.size());
  auto end = static_cast<int32_t>(start);
  UChar32 character;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), end, length, character);
  if (character < 0) return std::nullopt;
  return std::pair{static_cast<std::size_t>(end) - start, static_cast<char32_t>(character)};
}

// The unit of the three-byte UTF-8 character that the first three bytes of `word` make, or 0 when
// they make none. Surrogates are not told apart: the table holds no GBK form for them.
char16_t three_byte_unit(std::uint64_t word) {
  if ((word & 0xC0C0F0) != 0x8080E0) return 0;
  const auto unit =
      static_cast<char16_t>((word & 0x0F) << 12 | (word & 0x3F00) >> 2 | (word & 0x3F0000) >> 16);
  return unit < 0x800 ? 0 : unit;
}

// The first ASCII byte after `start`, or the end.
std::size_t next_ascii(std::string_view text, std::size_t start) {
  std::size_t i = start + 1;
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) ++i;
  return i;
}

// How far a conversion from UTF-8 to GBK has come: the bytes read, and the ends of the GBK and
// the decoded units written.
struct Progress {
  std::size_t read = 0;
  char* gbk = nullptr;
  char16_t* units = nullptr;
};

// Converts ASCII and the three-byte characters whose pair reads back, the markup and the Chinese
// text of a page, from `progress` on, up to any other character; GBK is written up to `gbk_end`
// and each character's unit is written up to `units_end`. Eight bytes are read and may be
// written at a time, so the last few bytes, and the last few before the room for GBK or units
// runs out, are left to the caller too. Kept out of line, the loop has every register for its
// positions.
[[gnu::noinline]] Progress convert_common_characters(const unsigned char* bytes, std::size_t size,
                                                     const std::uint16_t* table,
                                                     const char* gbk_end, const char16_t* units_end,
                                                     Progress progress) {
  auto [i, gbk, units] = progress;
  // No character here writes more bytes of GBK, or more units, than it reads, so the room left
  // for them bounds how far the loop may read as well.
  const std::size_t end = std::min({size, i + static_cast<std::size_t>(gbk_end - gbk),
                                    i + static_cast<std::size_t>(units_end - units)});
  if (end < sizeof(std::uint64_t)) return progress;
  const std::size_t last_start = end - sizeof(std::uint64_t);
  while (i <= last_start) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & 0x80) == 0) {
      // The whole word is stored, but only the ASCII bytes it starts with count; what comes
      // after them overwrites the rest.
      const std::uint64_t others = word & high_bits;
      const std::size_t count =
          others == 0 ? sizeof word : static_cast<std::size_t>(std::countr_zero(others)) / 8;
      std::memcpy(gbk, &word, sizeof word);
      widen_ascii(bytes + i, units);
      gbk += count;
      units += count;
      i += count;
      continue;
    }
    const char16_t unit = three_byte_unit(word);
    const std::uint16_t form = table[unit];
    if (unit == 0 || form <= 0xFF || form == no_gbk) break;
    gbk[0] = static_cast<char>(form >> 8);
    gbk[1] = static_cast<char>(form & 0xFF);
    gbk += 2;
    *units++ = unit;
    i += 3;
  }
  return {i, gbk, units};
}

// What a character that convert_common_characters leaves made.
struct OtherCharacter {
  std::size_t length = 0;      // the bytes of UTF-8 it took
  std::size_t gbk_length = 0;  // the bytes of GBK it wrote
  // Its unit, when its GBK form reads back as that unit: that is, when the table held the
  // character and the form it gave reads back.
  std::optional<char16_t> unit_read_back;
};

// Converts the character at `start` of `text`, or the bytes up to the next ASCII byte when they
// make none, into `gbk`, which has room up to `gbk_end`: through the table where it holds the
// character, through both steps of the converter otherwise. Nothing when the result does not fit.
std::optional<OtherCharacter> convert_other_character(std::string_view text, std::size_t start,
                                                      const std::uint16_t* table, char* gbk,
                                                      const char* gbk_end) {
  const auto character = utf8_character(text, start);
  if (character && character->second <= 0xFFFF) {
    const auto unit = static_cast<char16_t>(character->second);
    const std::uint16_t form = table[unit];
    const std::ptrdiff_t form_length = form > 0xFF ? 2 : 1;
    char* end_of_written = gbk;
    if (gbk_end - gbk >= form_length && append_gbk_of(unit, table, end_of_written)) {
      return OtherCharacter{character->first, static_cast<std::size_t>(end_of_written - gbk),
                            reads_back(unit, form) ? std::optional(unit) : std::nullopt};
    }
  }
  const std::size_t end = character ? start + character->first : next_ascii(text, start);
  const std::string_view stretch = text.substr(start, end - start);
  std::u16string units(stretch.size(), u'\0');
  const std::optional<std::size_t> unit_count =
      convert_to_utf16(CP_UTF8, stretch, units.data(), units.size());
  if (!unit_count) return std::nullopt;
  const std::optional<std::size_t> converted =
      convert_from_utf16(CP_GBK, std::u16string_view(units.data(), *unit_count), gbk,
                         static_cast<std::size_t>(gbk_end - gbk));
  if (!converted) return std::nullopt;
  return OtherCharacter{stretch.size(), *converted, std::nullopt};
}

// The decoded units are zero-filled as they are reached, a stretch at a time, rather than all at
// once for each page: the stretch just filled is still in the cache when it is written, and a
// string that held a page before has most of the room already.
constexpr std::size_t units_stretch = std::size_t{1} << 16;

// Grows `units`, within the room it has reserved, so that `wanted` units fit after `end`, which
// points into it; answers where `end` points after the growth.
char16_t* room_for_units(std::u16string& units, char16_t* end, std::size_t wanted) {
  const auto written = static_cast<std::size_t>(end - units.data());
  if (units.size() - written < wanted) {
    units.resize(std::min(units.capacity(), written + std::max(wanted, units_stretch)));
  }
  return units.data() + written;
}
}  // namespace

// Characters of the basic plane that the table holds take both steps at once. Any other
// character, and bytes that make none up to the next ASCII byte (which always starts a character
// of its own), go through both steps of the converter.
std::optional<Utf8ToGbk> utf8_to_gbk_by_table(std::string_view text, char* target, std::size_t room,
                                              std::u16string& units) {
  const std::uint16_t* const table = gbk_of_unit().data();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const char* const gbk_end = target + room;
  bool units_read_back = true;
  // No character makes more units than it has bytes, and the units of the converter's own steps
  // are not kept, so a unit a byte, and the zero unit after them, is room enough.
  units.reserve(text.size() + 1);
  Progress progress{0, target, units.data()};
  while (true) {
    progress.units =
        room_for_units(units, progress.units, std::min(text.size() - progress.read, units_stretch));
    progress = convert_common_characters(bytes, text.size(), table, gbk_end,
                                         units.data() + units.size(), progress);
    if (progress.read == text.size()) break;
    progress.units = room_for_units(units, progress.units, 1);
    const std::optional<OtherCharacter> other =
        convert_other_character(text, progress.read, table, progress.gbk, gbk_end);
    if (!other) return std::nullopt;
    if (other->unit_read_back) {
      *progress.units++ = *other->unit_read_back;
    } else {
      units_read_back = false;
    }
    progress.gbk += other->gbk_length;
    progress.read += other->length;
  }
  const auto unit_count = static_cast<std::size_t>(progress.units - units.data());
  units.resize(unit_count + 1);
  units[unit_count] = u'\0';
  return Utf8ToGbk{static_cast<std::size_t>(progress.gbk - target), units_read_back};
}
