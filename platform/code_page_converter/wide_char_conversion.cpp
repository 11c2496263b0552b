#include "platform/code_page_converter/wide_char_conversion.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/code_page_converter/chinese_code_pages.h"
#include "platform/threads/program_end.h"

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// UTF-8 goes through ICU's string functions, which substitute U+FFFD just as its UTF-8 converter
// does and run faster. GBK goes through ICU's converter "GBK", the Windows 936 table (0x80 is the
// euro sign). "windows-936" is an ambiguous alias, and GB18030 or ibm-1386 map differently.
bool is_known(unsigned code_page) {
  return code_page == CP_ACP || code_page == CP_GBK || code_page == CP_UTF8;
}

// GBK is the ANSI code page, so both names share one memo.
unsigned table_of(unsigned code_page) {
  return code_page == CP_ACP ? CP_GBK : code_page;
}

// Opening a converter is costly, so each thread keeps its GBK converter.
UConverter* gbk_converter() {
  thread_local ConverterHandle gbk;
  if (!gbk) {
    UErrorCode status = U_ZERO_ERROR;
    gbk.reset(ucnv_open("GBK", &status));
    if (U_FAILURE(status)) {
      gbk.reset();
      return nullptr;
    }
    // The platform's default character for GBK is the question mark.
    ucnv_setSubstChars(gbk.get(), "?", 1, &status);
  }
  ucnv_reset(gbk.get());
  return gbk.get();
}

bool is_gbk_lead(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

constexpr std::uint64_t high_bits = 0x8080808080808080;
constexpr std::uint64_t low_seven_bits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t odd_bits = 0xAAAAAAAAAAAAAAAA;

// The top bit of each byte of the answer is set where that byte of `word` is not zero.
std::uint64_t nonzero_bytes(std::uint64_t word) {
  return (((word & low_seven_bits) + low_seven_bits) | word) & high_bits;
}

// Bit i of the answer is the top bit of byte i of `word`.
std::uint64_t gather_top_bits(std::uint64_t word) {
  return ((word & high_bits) * 0x0002040810204081) >> 56;
}

struct ByteClasses {
  std::uint64_t leads = 0;   // bit i: byte i is a GBK lead byte
  std::uint64_t trails = 0;  // bit i: byte i may follow a lead byte
};

// Classifies 64 bytes, eight at a time; byte i of a word loaded from memory is its i-th byte.
static_assert(std::endian::native == std::endian::little);
ByteClasses classify(const char* bytes) {
  ByteClasses classes;
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint64_t word;
    std::memcpy(&word, bytes + 8 * k, sizeof word);
    const std::uint64_t below_ff = nonzero_bytes(~word);
    const std::uint64_t high_trail = word & below_ff;
    const std::uint64_t lead = high_trail & nonzero_bytes(word ^ high_bits);
    const std::uint64_t low_trail = ~word & (word << 1) & nonzero_bytes(word ^ low_seven_bits);
    classes.leads |= gather_top_bits(lead) << (8 * k);
    classes.trails |= gather_top_bits(high_trail | low_trail) << (8 * k);
  }
  return classes;
}

// The units the GBK table makes of `bytes`, counted without converting. A character starts with
// a lead byte and a trail byte and is one unit, assigned or not; a lead byte before anything
// else, or at the end, is one substitute on its own and the byte after it starts afresh; every
// other byte is a unit of its own (every character of the table lies in the basic plane). So the
// units are the bytes less the second bytes of pairs. Where the second bytes lie is worked out
// 64 bytes at a time on bit masks: in a run of lead bytes the second, fourth and so on are second
// bytes, and the byte after a run of odd length is one if it is a trail byte.
std::size_t gbk_unit_count(std::string_view bytes) {
  std::size_t second_bytes = 0;
  std::uint64_t follows_lead = 0;  // bit 0: the last byte before this block leads a pair
  for (std::size_t block = 0; block < bytes.size(); block += 64) {
    char padded[64] = {};
    const char* data = bytes.data() + block;
    if (bytes.size() - block < 64) {
      std::memcpy(padded, data, bytes.size() - block);
      data = padded;
    }
    const ByteClasses classes = classify(data);
    const std::uint64_t starting_leads = classes.leads & ~follows_lead;
    const std::uint64_t series = (((starting_leads << 1) | odd_bits) - starting_leads) ^ odd_bits;
    const std::uint64_t after_lead = series ^ (classes.leads | follows_lead);
    second_bytes += static_cast<std::size_t>(std::popcount(after_lead & classes.trails));
    follows_lead = (series & classes.leads) >> 63;
  }
  return bytes.size() - second_bytes;
}

// Both conversions run to the end of their input, substituting, into a target that the caller
// has made large enough; they answer the number written, or nothing on failure.
std::optional<std::size_t> convert_to_utf16(unsigned table, std::string_view input,
                                            char16_t* target, std::size_t room) {
  UErrorCode status = U_ZERO_ERROR;
  if (table == CP_UTF8) {
    int32_t written = 0;
    u_strFromUTF8WithSub(target, static_cast<int32_t>(room), &written, input.data(),
                         static_cast<int32_t>(input.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return static_cast<std::size_t>(written);
  }
  UConverter* converter = gbk_converter();
  if (converter == nullptr) return std::nullopt;
  const char* source = input.data();
  UChar* end = target;
  ucnv_toUnicode(converter, &end, target + room, &source, input.data() + input.size(), nullptr,
                 true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::size_t>(end - target);
}

std::optional<std::size_t> convert_from_utf16(unsigned table, std::u16string_view input,
                                              char* target, std::size_t room) {
  UErrorCode status = U_ZERO_ERROR;
  if (table == CP_UTF8) {
    int32_t written = 0;
    u_strToUTF8WithSub(target, static_cast<int32_t>(room), &written, input.data(),
                       static_cast<int32_t>(input.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return static_cast<std::size_t>(written);
  }
  UConverter* converter = gbk_converter();
  if (converter == nullptr) return std::nullopt;
  const UChar* source = input.data();
  char* end = target;
  ucnv_fromUnicode(converter, &end, target + room, &source, input.data() + input.size(), nullptr,
                   true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::size_t>(end - target);
}

// No byte sequence makes more units than it has bytes; no unit makes more than three bytes, in
// UTF-8 or in GBK. Composing can lengthen the units: a mark that is never composed stands in its
// decomposed form (U+0F73 becomes U+0F71 U+0F72), at most three times as long.
constexpr std::size_t most_units_a_byte = 1;
constexpr std::size_t most_bytes_a_unit = 3;
constexpr std::size_t most_units_composed_from_a_unit = 3;

bool is_nonspacing_mark(UChar32 character) {
  return u_charType(character) == U_NON_SPACING_MARK;
}

std::size_t end_of_character(std::u16string_view text, std::size_t start) {
  auto end = static_cast<int32_t>(start);
  UChar32 character;
  U16_NEXT(text.data(), end, static_cast<int32_t>(text.size()), character);
  return static_cast<std::size_t>(end);
}

// The end of the non-spacing marks from `start` on.
std::size_t end_of_marks(std::u16string_view text, std::size_t start) {
  const auto length = static_cast<int32_t>(text.size());
  auto end = static_cast<int32_t>(start);
  while (end < length) {
    int32_t next = end;
    UChar32 character;
    U16_NEXT(text.data(), next, length, character);
    if (!is_nonspacing_mark(character)) break;
    end = next;
  }
  return static_cast<std::size_t>(end);
}

// Each base character followed by non-spacing marks is put in composed form; nothing else changes
// (full NFC would also rewrite singletons such as the CJK compatibility ideographs).
void compose_marks(std::u16string_view input, std::u16string& output) {
  output.clear();
  // Fetched once under the language's thread-safe initialisation, which also orders ICU's lazy
  // set-up of the instance before its use on any other thread.
  static const icu::Normalizer2* const nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  UErrorCode status = nfc != nullptr ? U_ZERO_ERROR : U_INTERNAL_PROGRAM_ERROR;
  std::size_t i = 0;
  while (U_SUCCESS(status) && i < input.size()) {
    // Text that is already composed, as nearly all text is, is taken as it stands up to the
    // character before the first one that might compose.
    const icu::UnicodeString rest(false, input.data() + i, static_cast<int32_t>(input.size() - i));
    const auto stable = static_cast<std::size_t>(nfc->spanQuickCheckYes(rest, status));
    if (U_FAILURE(status)) break;
    output.append(input.substr(i, stable));
    i += stable;
    if (i == input.size()) return;
    const std::size_t base_end = end_of_character(input, i);
    const std::size_t end = end_of_marks(input, base_end);
    const std::u16string_view cluster = input.substr(i, end - i);
    icu::UnicodeString composed;
    if (end > base_end) {
      composed = nfc->normalize(
          icu::UnicodeString(false, cluster.data(), static_cast<int32_t>(cluster.size())), status);
    }
    if (end > base_end && U_SUCCESS(status)) {
      output.append(composed.getBuffer(), static_cast<std::size_t>(composed.length()));
    } else {
      status = U_ZERO_ERROR;
      output.append(cluster);
    }
    i = end;
  }
  output.append(input.substr(i));
}

std::size_t gbk_character_length(unsigned char lead) {
  return is_gbk_lead(lead) ? 2 : 1;
}

std::size_t utf8_character_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The longest prefix of whole characters that fits into `room` bytes or units.
std::size_t fitting_prefix(unsigned, std::u16string_view units, std::size_t room) {
  if (room >= units.size()) return units.size();
  if (room > 0 && U16_IS_LEAD(units[room - 1])) return room - 1;
  return room;
}

std::size_t fitting_prefix(unsigned table, std::string_view bytes, std::size_t room) {
  if (room >= bytes.size()) return bytes.size();
  std::size_t end = 0;
  while (end < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[end]);
    std::size_t length =
        table == CP_UTF8 ? utf8_character_length(lead) : gbk_character_length(lead);
    if (end + length > room) break;
    end += length;
  }
  return end;
}

// Each thread keeps one workspace per direction. A size query is followed by the same conversion
// into a buffer of the answered size, so the workspace remembers the last size query: its input,
// its answer and, where the answer took a conversion, the converted output. The conversion then
// copies that output, or, knowing its size, converts straight into the caller's buffer. The
// buffers keep their room between calls: fresh memory costs more to touch than to convert.
template <typename Input, typename Output>
struct Workspace {
  std::basic_string<Input> query_input;
  unsigned query_table = 0;
  std::uint32_t query_flags = 0;
  std::size_t query_answer = 0;
  bool holds_query = false;

  std::u16string composed;
  std::basic_string<Output> output;  // the first output_size elements hold converted text
  std::size_t output_size = 0;
  bool output_answers_query = false;

  bool remembers(unsigned table, std::uint32_t flags, std::basic_string_view<Input> input) const {
    return holds_query && query_table == table && query_flags == flags && query_input == input;
  }
  void remember(unsigned table, std::uint32_t flags, std::basic_string_view<Input> input,
                std::size_t answer, bool answered_by_output) {
    query_table = table;
    query_flags = flags;
    query_input.assign(input);
    query_answer = answer;
    output_answers_query = answered_by_output;
    holds_query = true;
  }
  Output* scratch(std::size_t room) {
    if (output.size() < room) output.resize(room);
    return output.data();
  }
  std::basic_string_view<Output> converted() const {
    return std::basic_string_view<Output>(output.data(), output_size);
  }
  // Called once a conversion has used the memo. Room for an unusually large text is given back.
  void finish() {
    holds_query = false;
    output_answers_query = false;
    constexpr std::size_t kept_room = std::size_t{32} << 20;
    if (query_input.capacity() > kept_room) std::basic_string<Input>().swap(query_input);
    if (composed.capacity() > kept_room) std::u16string().swap(composed);
    if (output.capacity() > kept_room) std::basic_string<Output>().swap(output);
  }
};

// Copies the whole characters of `converted` that fit; answers the count, or 0 when not all fit.
template <typename Output>
int copy_fitting(unsigned table, std::basic_string_view<Output> converted, Output* target,
                 int room) {
  const std::size_t fits = fitting_prefix(table, converted, static_cast<std::size_t>(room));
  std::copy_n(converted.data(), fits, target);
  return fits == converted.size() ? static_cast<int>(fits) : 0;
}

// The steps both operations share. `convert(input, target, room)` converts into a target of the
// given room, and `most_output` bounds what it can write.
template <typename Input, typename Output, typename Convert>
int convert_with_memo(
    Workspace<Input, Output>& space, unsigned table, std::uint32_t flags,
    std::basic_string_view<Input> input, Output* target, int room, std::size_t most_output,
    Convert convert,
    std::type_identity_t<std::optional<std::size_t> (*)(std::basic_string_view<Input>)> count) {
  const bool remembered = space.remembers(table, flags, input);
  if (room == 0) {
    if (remembered) return static_cast<int>(space.query_answer);
    std::size_t answer;
    bool answered_by_output = false;
    if (std::optional<std::size_t> counted = count ? count(input) : std::nullopt) {
      answer = *counted;
    } else {
      std::optional<std::size_t> written = convert(input, space.scratch(most_output), most_output);
      if (!written) return 0;
      space.output_size = answer = *written;
      answered_by_output = true;
    }
    space.remember(table, flags, input, answer, answered_by_output);
    return static_cast<int>(answer);
  }

  int answer = 0;
  const auto available = static_cast<std::size_t>(room);
  if (remembered && space.output_answers_query) {
    answer = copy_fitting(table, space.converted(), target, room);
  } else if ((remembered && space.query_answer <= available) || most_output <= available) {
    if (std::optional<std::size_t> written = convert(input, target, available)) {
      answer = static_cast<int>(*written);
    }
  } else if (std::optional<std::size_t> written =
                 convert(input, space.scratch(most_output), most_output)) {
    space.output_size = *written;
    answer = copy_fitting(table, space.converted(), target, room);
  }
  space.finish();
  return answer;
}

std::optional<std::size_t> count_gbk_units(std::string_view input) {
  return gbk_unit_count(input);
}

// Whole texts of some length convert through tables instead of a call of the converter for
// each: GBK is a stateless code page whose characters each map on their own, so the converter's
// answer for a text is the concatenation of its answers for the characters, taken where a
// character starts as the converter sees it (see gbk_unit_count). The tables hold the converter's
// own answers, one character at a time, made once when a text first needs them; a character the
// tables leave out (a surrogate, a lead byte alone, a character the converter does not give an
// answer for on its own) goes through the converter as before. Short texts, the literals among
// them, are not worth making the tables for.

// Marks a table entry the converter's answer was not taken for. No GBK pair maps to U+FFFF, a
// non-character.
constexpr char16_t no_unit = u'\uFFFF';

constexpr std::size_t trail_count = 0xFF - 0x40;  // 0x40..0xFE, 0x7F among them but never used

bool is_gbk_trail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

std::size_t pair_index(unsigned char lead, unsigned char trail) {
  return static_cast<std::size_t>(lead - 0x81) * trail_count + (trail - 0x40);
}

// The two bytes from 0x80 up that neither lead a pair nor follow a lead byte stand alone, after
// the pairs in the table.
constexpr std::size_t pair_count = (0xFE - 0x81 + 1) * trail_count;
constexpr unsigned char lone_bytes[] = {0x80, 0xFF};

// Where the table holds the character from `start` to `end`; nothing for a lead byte alone.
std::optional<std::size_t> character_index(std::string_view text, std::size_t start,
                                           std::size_t end) {
  const auto first = static_cast<unsigned char>(text[start]);
  if (end == start + 2) return pair_index(first, static_cast<unsigned char>(text[start + 1]));
  if (first == lone_bytes[0]) return pair_count;
  if (first == lone_bytes[1]) return pair_count + 1;
  return std::nullopt;
}

// The unit of each GBK pair, lead byte first, and of each lone byte; a character that does not
// make one unit of its own holds no_unit.
std::vector<char16_t> make_unit_of_character() {
  std::vector<char16_t> unit_of_character(pair_count + std::size(lone_bytes), no_unit);
  // Each character followed by a space, which is no trail byte: whatever the converter makes of
  // the character, the space after it starts afresh.
  std::string characters;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!is_gbk_trail(static_cast<unsigned char>(trail))) continue;
      characters += {static_cast<char>(lead), static_cast<char>(trail), ' '};
    }
  }
  for (unsigned char lone : lone_bytes) {
    characters += {static_cast<char>(lone), ' '};
  }
  std::vector<char16_t> units(characters.size());
  std::vector<int32_t> offsets(characters.size());
  UConverter* converter = gbk_converter();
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
    if (characters[space] != ' ' || (space != start + 1 && space != start + 2)) continue;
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

const std::vector<char16_t>& unit_of_character() {
  static const std::vector<char16_t>& table = [] {
    const auto& made = never_destroyed<const std::vector<char16_t>>(make_unit_of_character());
    unit_table_made.store(true, std::memory_order_release);
    return std::cref(made);
  }();
  return table;
}

bool uses_tables(std::size_t length, const std::atomic<bool>& table_made) {
  return length >= shortest_tabled_text || table_made.load(std::memory_order_acquire);
}

// The GBK form of each unit of the basic plane: below 0x100 one byte, otherwise the lead byte in
// the high half and the trail byte in the low one; no_gbk for a surrogate, for a unit the
// converter did not give one or two bytes for on its own, and for a unit whose pair the converter
// does not read back as that unit. So every pair in the table reads back, and the Chinese text of
// a page needs no further look-up to know that its units may be remembered (see ReadBack).
constexpr std::uint16_t no_gbk = 0xFFFF;

bool pair_reads_back(char16_t unit, std::uint16_t pair, const std::vector<char16_t>& unit_of_pair) {
  const auto lead = static_cast<unsigned char>(pair >> 8);
  const auto trail = static_cast<unsigned char>(pair & 0xFF);
  return is_gbk_lead(lead) && is_gbk_trail(trail) && unit_of_pair[pair_index(lead, trail)] == unit;
}

std::vector<std::uint16_t> make_gbk_of_unit() {
  std::vector<std::uint16_t> gbk_of_unit(0x10000, no_gbk);
  std::u16string units;
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    if (!U16_IS_SURROGATE(unit)) units.push_back(static_cast<char16_t>(unit));
  }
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
      if (pair_reads_back(unit, pair, unit_of_pair)) gbk_of_unit[unit] = pair;
    }
    k = end;
  }
  return gbk_of_unit;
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
  if (form < 0x80) return form == unit;
  if (form == lone_bytes[0]) return unit_of_character()[pair_count] == unit;
  return form > 0xFF;
}

// A page fetched as UTF-8 is converted to GBK and then, for the regular-expression engine, back to
// UTF-16. Where every character of the GBK text reads back as the character it came from, its
// UTF-16 form is the UTF-16 form of the UTF-8 text, which the conversion to GBK decodes on its way.
// So each thread remembers the last GBK text it made from UTF-8 through the tables, with those
// units when every one of them reads back, and a conversion of that very text to UTF-16 copies
// them instead of converting, or hands them over.
struct ReadBack {
  // The GBK text is the first gbk_size bytes: the room after them is kept for the next text, so
  // that it need not be zero-filled again.
  std::string gbk;
  std::size_t gbk_size = 0;
  // The units, then a zero unit, so that they can be handed over as a terminated text. Once handed
  // over they are the reader's alone, and the next text is written into units of its own.
  std::shared_ptr<std::u16string> units;
  bool holds = false;
};

// Keeps the room for the next page, but for an unusually large one.
void forget(ReadBack& read_back) {
  read_back.holds = false;
  constexpr std::size_t kept_room = std::size_t{32} << 20;
  if (read_back.units && read_back.units->capacity() > kept_room / 2) read_back.units.reset();
  if (read_back.gbk.capacity() > kept_room) {
    std::string().swap(read_back.gbk);
    read_back.gbk_size = 0;
  }
}

std::string_view remembered_gbk(const ReadBack& read_back) {
  return std::string_view(read_back.gbk.data(), read_back.gbk_size);
}

// Whether the thread remembers the units of `text`, a GBK text it made from UTF-8.
bool remembers_units_of(const ReadBack& read_back, std::string_view text) {
  return read_back.holds && text == remembered_gbk(read_back);
}

ReadBack& last_read_back() {
  thread_local ReadBack read_back;
  return read_back;
}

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

// Copies what ascii_at counted; a whole word in a loop of known length, which the compiler
// unrolls.
template <typename Unit, typename Output>
void copy_ascii(const Unit* ascii, std::size_t count, Output* target) {
  constexpr std::size_t word_length = sizeof(std::uint64_t) / sizeof(Unit);
  if (count != word_length) {
    for (std::size_t k = 0; k < count; ++k) target[k] = static_cast<Output>(ascii[k]);
    return;
  }
  for (std::size_t k = 0; k < word_length; ++k) target[k] = static_cast<Output>(ascii[k]);
}

// GBK to UTF-16 into `target`, which has room for a unit per byte.
std::optional<std::size_t> gbk_to_units_by_table(std::string_view text, char16_t* target) {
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
      const char16_t unit = is_gbk_trail(trail) ? table[pair_index(lead, trail)] : no_unit;
      if (unit != no_unit) {
        target[written++] = unit;
        i += 2;
        continue;
      }
    }
    const std::size_t end = end_of_gbk_character(text, i);
    const std::optional<std::size_t> index = character_index(text, i, end);
    const char16_t unit = index ? table[*index] : no_unit;
    if (unit != no_unit) {
      target[written++] = unit;
    } else {
      const std::optional<std::size_t> converted =
          convert_to_utf16(CP_GBK, text.substr(i, end - i), target + written, end - i);
      if (!converted) return std::nullopt;
      written += *converted;
    }
    i = end;
  }
  return written;
}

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
// the remembered units written.
struct Progress {
  std::size_t read = 0;
  char* gbk = nullptr;
  char16_t* units = nullptr;
};

// Converts ASCII and the three-byte characters whose pair reads back, the markup and the Chinese
// text of a page, from `progress` on, up to any other character; GBK is written up to `gbk_end`
// and each character's unit is remembered up to `units_end`. Eight bytes are read and may be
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

// The remembered units are zero-filled as they are reached, a stretch at a time, rather than all
// at once for each page: the stretch just filled is still in the cache when it is written, and a
// string that held a page before (one read back by copy) has most of the room already.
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

// UTF-8 to GBK into `target`, which has room for `room` bytes: the two steps of the converter,
// through UTF-16, fused, for characters of the basic plane that the table holds. Any other
// character, and bytes that make none up to the next ASCII byte (which always starts a character
// of its own), go through both steps of the converter as before. Nothing when the result does
// not fit.
std::optional<std::size_t> utf8_to_gbk_by_table(std::string_view text, char* target,
                                                std::size_t room) {
  const std::uint16_t* const table = gbk_of_unit().data();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const char* const gbk_end = target + room;
  ReadBack& read_back = last_read_back();
  bool units_read_back = true;
  if (!read_back.units) read_back.units = std::make_shared<std::u16string>();
  std::u16string& units = *read_back.units;
  // No character makes more units than it has bytes, and the units of the converter's own steps
  // are not remembered, so a unit a byte, and the zero unit after them, is room enough.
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
  read_back.holds = units_read_back;
  return static_cast<std::size_t>(progress.gbk - target);
}

}  // namespace

int MultiByteToWideChar(unsigned code_page, std::uint32_t flags, const char* multi_byte,
                        int multi_byte_count, char16_t* wide, int wide_size) {
  if (multi_byte == nullptr || multi_byte_count == 0 || multi_byte_count < -1 || wide_size < 0 ||
      (wide_size > 0 && wide == nullptr) || !is_known(code_page)) {
    return 0;
  }
  std::size_t length = multi_byte_count == -1 ? std::strlen(multi_byte) + 1
                                              : static_cast<std::size_t>(multi_byte_count);
  if (length > static_cast<std::size_t>(INT_MAX)) return 0;
  const std::string_view input(multi_byte, length);
  const unsigned table = table_of(code_page);

  thread_local Workspace<char, char16_t> space;
  // Counting GBK is far cheaper than converting it, and the conversion that follows a size query
  // may well be from another code page (UTF-8 text gets a GBK-sized budget).
  return convert_with_memo(
      space, table, flags, input, wide, wide_size, length * most_units_a_byte,
      [table](std::string_view text, char16_t* target, std::size_t room) {
        return convert_to_utf16(table, text, target, room);
      },
      table == CP_GBK ? count_gbk_units : nullptr);
}

int WideCharToMultiByte(unsigned code_page, std::uint32_t flags, const char16_t* wide,
                        int wide_count, char* multi_byte, int multi_byte_size) {
  if (wide == nullptr || wide_count == 0 || wide_count < -1 || multi_byte_size < 0 ||
      (multi_byte_size > 0 && multi_byte == nullptr) || !is_known(code_page)) {
    return 0;
  }
  std::size_t length = wide_count == -1 ? std::char_traits<char16_t>::length(wide) + 1
                                        : static_cast<std::size_t>(wide_count);
  // The most the conversion can write must still be countable in an int.
  const std::size_t most_units =
      (flags & WC_COMPOSITECHECK) != 0 ? most_units_composed_from_a_unit : 1;
  if (length > static_cast<std::size_t>(INT_MAX) / (most_units * most_bytes_a_unit)) return 0;
  const std::u16string_view input(wide, length);
  const unsigned table = table_of(code_page);

  thread_local Workspace<char16_t, char> space;
  return convert_with_memo(
      space, table, flags, input, multi_byte, multi_byte_size,
      length * most_units * most_bytes_a_unit,
      [table, flags](std::u16string_view units, char* target, std::size_t room) {
        if ((flags & WC_COMPOSITECHECK) != 0) {
          compose_marks(units, space.composed);
          units = space.composed;
        }
        return convert_from_utf16(table, units, target, room);
      },
      nullptr);
}

std::size_t multibyte_to_wide(std::string_view text, unsigned code_page, char16_t* wide) {
  if (is_chinese_code_page(code_page)) {
    return chinese_to_utf16(code_page, text, wide, text.size() * most_units_a_byte).value_or(0);
  }
  if (text.empty() || !is_known(code_page) || text.size() > static_cast<std::size_t>(INT_MAX)) {
    return 0;
  }
  const unsigned table = table_of(code_page);
  if (ReadBack& read_back = last_read_back();
      table == CP_GBK && remembers_units_of(read_back, text)) {
    const std::size_t unit_count = read_back.units->size() - 1;
    std::copy_n(read_back.units->data(), unit_count, wide);
    // A text is read back once.
    forget(read_back);
    return unit_count;
  }
  const std::optional<std::size_t> written =
      table == CP_GBK && uses_tables(text.size(), unit_table_made)
          ? gbk_to_units_by_table(text, wide)
          : convert_to_utf16(table, text, wide, text.size() * most_units_a_byte);
  return written.value_or(0);
}

std::u16string multibyte_to_wide(std::string_view text, unsigned code_page) {
  std::u16string units(text.size() * most_units_a_byte, u'\0');
  units.resize(multibyte_to_wide(text, code_page, units.data()));
  return units;
}

std::shared_ptr<const std::u16string> multibyte_to_terminated_wide(std::string_view text,
                                                                   unsigned code_page) {
  if (ReadBack& read_back = last_read_back();
      !text.empty() && text.size() <= static_cast<std::size_t>(INT_MAX) && is_known(code_page) &&
      table_of(code_page) == CP_GBK && remembers_units_of(read_back, text)) {
    std::shared_ptr<const std::u16string> units = std::move(read_back.units);
    // A text is read back once.
    forget(read_back);
    return units;
  }
  auto units = std::make_shared<std::u16string>(text.size() * most_units_a_byte + 1, u'\0');
  const std::size_t unit_count = multibyte_to_wide(text, code_page, units->data());
  // The zero unit after the converted ones is already in place.
  units->resize(unit_count == 0 ? 0 : unit_count + 1);
  return units;
}

std::string wide_to_multibyte(std::u16string_view units, unsigned code_page, std::uint32_t flags) {
  const std::size_t most_units =
      (flags & WC_COMPOSITECHECK) != 0 ? most_units_composed_from_a_unit : 1;
  if (units.empty() || !(is_known(code_page) || is_chinese_code_page(code_page)) ||
      units.size() > static_cast<std::size_t>(INT_MAX) / (most_units * most_bytes_a_unit)) {
    return {};
  }
  std::u16string composed;
  if ((flags & WC_COMPOSITECHECK) != 0) {
    compose_marks(units, composed);
    units = composed;
  }
  if (is_chinese_code_page(code_page)) return utf16_to_chinese(code_page, units);
  const unsigned table = table_of(code_page);
  std::string bytes(units.size() * most_bytes_a_unit, '\0');
  const std::optional<std::size_t> written =
      table == CP_GBK && uses_tables(units.size(), gbk_table_made)
          ? units_to_gbk_by_table(units, bytes.data())
          : convert_from_utf16(table, units, bytes.data(), bytes.size());
  bytes.resize(written.value_or(0));
  return bytes;
}

std::string convert_code_page(std::string_view text, unsigned from_code_page,
                              unsigned to_code_page) {
  if (table_of(from_code_page) == CP_UTF8 && table_of(to_code_page) == CP_GBK &&
      uses_tables(text.size(), gbk_table_made) &&
      text.size() <= static_cast<std::size_t>(INT_MAX)) {
    // Text of the basic plane makes no more bytes of GBK than of UTF-8; any text that does takes
    // the steps one by one. The GBK is written where the thread remembers it: the room kept from
    // the last text needs no zero-fill.
    ReadBack& read_back = last_read_back();
    if (read_back.gbk.size() < text.size()) read_back.gbk.resize(text.size());
    const std::optional<std::size_t> written =
        utf8_to_gbk_by_table(text, read_back.gbk.data(), text.size());
    if (written) {
      read_back.gbk_size = *written;
      std::string gbk(remembered_gbk(read_back));
      if (!read_back.holds) forget(read_back);
      return gbk;
    }
    forget(read_back);
  }
  return wide_to_multibyte(multibyte_to_wide(text, from_code_page), to_code_page);
}
