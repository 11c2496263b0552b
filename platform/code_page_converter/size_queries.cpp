#include "platform/code_page_converter/size_queries.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/code_page_converter/code_page_numbers.h"
#include "platform/code_page_converter/gbk_tables.h"
#include "platform/code_page_converter/icu_steps.h"

namespace {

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

}  // namespace

int wide_by_size_query(unsigned table, std::uint32_t flags, std::string_view input, char16_t* wide,
                       int wide_size) {
  thread_local Workspace<char, char16_t> space;
  // Counting GBK is far cheaper than converting it, and the conversion that follows a size query
  // may well be from another code page (UTF-8 text gets a GBK-sized budget).
  return convert_with_memo(
      space, table, flags, input, wide, wide_size, input.size() * most_units_a_byte,
      [table](std::string_view text, char16_t* target, std::size_t room) {
        return convert_to_utf16(table, text, target, room);
      },
      table == CP_GBK ? count_gbk_units : nullptr);
}

int multibyte_by_size_query(unsigned table, std::uint32_t flags, std::u16string_view input,
                            char* multi_byte, int multi_byte_size) {
  const std::size_t most_units =
      (flags & WC_COMPOSITECHECK) != 0 ? most_units_composed_from_a_unit : 1;
  thread_local Workspace<char16_t, char> space;
  return convert_with_memo(
      space, table, flags, input, multi_byte, multi_byte_size,
      input.size() * most_units * most_bytes_a_unit,
      [table, flags](std::u16string_view units, char* target, std::size_t room) {
        if ((flags & WC_COMPOSITECHECK) != 0) {
          compose_marks(units, space.composed);
          units = space.composed;
        }
        return convert_from_utf16(table, units, target, room);
      },
      nullptr);
}
