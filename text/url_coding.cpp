#include "text/url_coding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/code_page_converter/wide_char_conversion.h"
#include "text/code_pages.h"

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

bool is_plain(unsigned char byte) {
  return byte == '-' || byte == '.' || (byte >= '0' && byte <= '9') ||
         (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// A hexadecimal digit's value, in either case. Any other byte is worth -2, and the escape that
// holds it still makes a byte: (high * 16 + low) & 0xFF with the -2 in its place.
int digit_value(char character) {
  const auto byte = static_cast<unsigned char>(character);
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -2;
}

bool has_zero_byte(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t tops = 0x8080808080808080;
  return ((word - ones) & ~word & tops) != 0;
}

// Decodes the escapes of `text` as far as its first NUL into `decoded`, which has room for as
// many bytes as the text; answers the bytes written. Runs without "%" or NUL go eight bytes at a
// time: a page holds an escape every line or so, too often for a search and a copy per run.
std::size_t decode_escapes(const Text& text, char* decoded) {
  constexpr std::uint64_t percents = 0x2525252525252525;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  std::size_t read = 0;
  std::size_t written = 0;
  while (true) {
    for (std::uint64_t word = 0; read + sizeof word <= size; read += sizeof word) {
      std::memcpy(&word, bytes + read, sizeof word);
      if (has_zero_byte(word) || has_zero_byte(word ^ percents)) break;
      std::memcpy(decoded + written, &word, sizeof word);
      written += sizeof word;
    }
    if (read == size || bytes[read] == '\0') return written;
    if (bytes[read] != '%') {
      decoded[written++] = bytes[read++];
      continue;
    }
    // A digit past the end of the text (or at its NUL) is worth 0; the escape still makes its
    // byte, and the text ends there.
    const bool high_present = read + 1 < size && bytes[read + 1] != '\0';
    const bool low_present = high_present && read + 2 < size && bytes[read + 2] != '\0';
    const int high = high_present ? digit_value(bytes[read + 1]) : 0;
    const int low = low_present ? digit_value(bytes[read + 2]) : 0;
    const auto byte = static_cast<unsigned char>((high * 16 + low) & 0xFF);
    if (byte != 0) decoded[written++] = static_cast<char>(byte);
    if (!low_present) return written;
    read += 3;
  }
}

}  // namespace

Text url_encode(const Text& text, bool keep_plain, bool as_utf8) {
  const Text bytes = as_utf8 ? gbk_to_utf8(text) : Text(text.c_str());
  Text encoded(bytes.size() * 3, '\0');
  std::size_t length = 0;
  for (char character : bytes) {
    const auto byte = static_cast<unsigned char>(character);
    if (keep_plain && is_plain(byte)) {
      encoded[length++] = character;
    } else {
      encoded[length++] = '%';
      encoded[length++] = hex_digits[byte >> 4];
      encoded[length++] = hex_digits[byte & 0x0F];
    }
  }
  encoded.resize(length);
  return encoded;
}

namespace {

// Decodes the escapes of `text` and hands the decoded bytes to `use`, which answers the result.
// The decoded bytes are never more than the text's. Each thread keeps the room it decoded its
// last page in, so that a page is not decoded into fresh memory, which costs more to touch than
// to decode; room for an unusually long text is given back.
template <typename Use>
auto with_escapes_decoded(const Text& text, Use use) {
  thread_local std::string room;
  constexpr std::size_t kept_room = std::size_t{32} << 20;
  if (room.size() < text.size()) room.resize(text.size());
  const std::size_t length = decode_escapes(text, room.data());
  // No NUL reaches the decoded bytes, so a conversion need not look for one.
  auto result = use(std::string_view(room.data(), length));
  if (room.size() > kept_room) std::string().swap(room);
  return result;
}

}  // namespace

Text url_decode(const Text& text, bool from_utf8) {
  return with_escapes_decoded(text, [from_utf8](std::string_view decoded) {
    return from_utf8 ? convert_code_page(decoded, CP_UTF8, CP_GBK) : Text(decoded);
  });
}

DecodedPage url_decode_page(const Text& page) {
  return with_escapes_decoded(page, [](std::string_view decoded) {
    GbkWithUnits converted = utf8_to_gbk_with_units(decoded);
    return DecodedPage{std::move(converted.gbk), std::move(converted.units)};
  });
}
