// Percent coding: decoding never grows a text, and decoding undoes encoding.

#include "fuzz/fuzz_support.h"
#include "text/code_pages.h"
#include "text/url_coding.h"

namespace {

bool is_upper_hex_digit(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
}

bool is_plain(char byte) {
  return byte == '-' || byte == '.' || (byte >= '0' && byte <= '9') ||
         (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Every byte is a plain one (when they may stay) or "%" and two upper-case hexadecimal digits.
bool is_well_encoded(const Text& encoded, bool keep_plain) {
  for (std::size_t i = 0; i < encoded.size();) {
    if (keep_plain && is_plain(encoded[i])) {
      i += 1;
    } else if (encoded[i] == '%' && i + 2 < encoded.size() && is_upper_hex_digit(encoded[i + 1]) &&
               is_upper_hex_digit(encoded[i + 2])) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

int digit_or_minus_two(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -2;
}

// The decoding as it is defined, a byte at a time over the text as far as its first NUL.
Text decoded_by_definition(const Text& raw) {
  const Text text = raw.substr(0, raw.find('\0'));
  Text decoded;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      decoded += text[i++];
      continue;
    }
    const int high = i + 1 < text.size() ? digit_or_minus_two(text[i + 1]) : 0;
    const int low = i + 2 < text.size() ? digit_or_minus_two(text[i + 2]) : 0;
    const char byte = static_cast<char>((high * 16 + low) & 0xFF);
    if (byte != '\0') decoded += byte;
    i += 3;
  }
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The raw input, NUL bytes included: the routines read a text only up to its first NUL.
  const Text raw(reinterpret_cast<const char*>(data), size);
  const Text text = texts_of(data, size, 1)[0];

  for (bool from_utf8 : {false, true}) {
    const Text decoded = url_decode(raw, from_utf8);
    FUZZ_CHECK(decoded.size() <= text.size());
    FUZZ_CHECK(decoded.find('\0') == Text::npos);
    FUZZ_CHECK(decoded == url_decode(text, from_utf8));
    const Text by_definition = decoded_by_definition(raw);
    FUZZ_CHECK(decoded == (from_utf8 ? utf8_to_gbk(by_definition) : by_definition));
  }
  // The page as the search decodes it: the same GBK, with the units that GBK converts to, also
  // once a long text has made the converter's tables, through which texts of any length then go.
  static const bool tables_made = !utf8_to_gbk(Text(8192, 'a')).empty();
  FUZZ_CHECK(tables_made);
  const DecodedPage page = url_decode_page(raw);
  FUZZ_CHECK(page.gbk == url_decode(raw, true));
  FUZZ_CHECK(page.units != nullptr && *page.units == *gbk_to_shared_utf16(page.gbk));

  for (bool keep_plain : {false, true}) {
    const Text encoded = url_encode(raw, keep_plain);
    FUZZ_CHECK(encoded == url_encode(text, keep_plain));
    FUZZ_CHECK(is_well_encoded(encoded, keep_plain));
    FUZZ_CHECK(keep_plain || encoded.size() == 3 * text.size());
    FUZZ_CHECK(url_decode(encoded) == text);

    const Text encoded_utf8 = url_encode(text, keep_plain, true);
    FUZZ_CHECK(is_well_encoded(encoded_utf8, keep_plain));
    FUZZ_CHECK(url_decode(encoded_utf8) == gbk_to_utf8(text));
    FUZZ_CHECK(url_decode(encoded_utf8, true) == utf8_to_gbk(gbk_to_utf8(text)));
  }
  return 0;
}
