// Code page conversion: arbitrary bytes and units convert without harm, results have the shape
// the routines promise, and valid text survives a round trip. The one-pass conversions (the
// converter's whole-text routines, with their tables, and the routines built on them) give what
// the size query and conversion of the converter's two operations give, byte for byte.

#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/code_page_converter/code_page_numbers.h"
#include "platform/code_page_converter/gb18030_to_gbk.h"
#include "platform/code_page_converter/wide_char_conversion.h"
#include "text/code_pages.h"

namespace {

// Whether `text` is well-formed UTF-8 without surrogates and overlong forms.
bool is_valid_utf8(const Text& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) {
      i += 1;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// A GBK text made of the input: bytes below 0x80 stay, a byte from 0x81 up leads a two-byte
// character whose second byte the next input byte picks from 40..7E and 80..FE.
Text gbk_of(const Text& bytes) {
  Text text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else if (byte > 0x80 && byte < 0xFF && i + 1 < bytes.size()) {
      const unsigned pick = static_cast<unsigned char>(bytes[++i]) % 190;
      text.push_back(static_cast<char>(byte));
      text.push_back(static_cast<char>(pick < 63 ? 0x40 + pick : 0x80 + (pick - 63)));
    }
  }
  return text;
}

bool holds_unit(const Bytes& units, char16_t unit) {
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    if ((units[i] | (units[i + 1] << 8)) == unit) return true;
  }
  return false;
}

// The position of the first zero unit, or the number of whole units when there is none.
std::size_t first_zero_unit(const Bytes& units) {
  std::size_t i = 0;
  while (i + 1 < units.size() && (units[i] != 0 || units[i + 1] != 0)) i += 2;
  return i / 2;
}

bool starts_with(const Bytes& bytes, const Bytes& prefix) {
  return bytes.size() >= prefix.size() &&
         (prefix.empty() || std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0);
}

// The converter's two operations as the routines of the code page Part use them: a size query,
// then the conversion into a result of that size. These are what the one-pass routines must give.
std::u16string wide_by_size_query(std::string_view bytes, unsigned code_page) {
  if (bytes.empty()) return u"";
  const auto count = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(code_page, 0, bytes.data(), count, nullptr, 0);
  std::u16string units(static_cast<std::size_t>(size), u'\0');
  if (size > 0) MultiByteToWideChar(code_page, 0, bytes.data(), count, units.data(), size);
  return units;
}

std::string multibyte_by_size_query(std::u16string_view units, unsigned code_page,
                                    std::uint32_t flags) {
  if (units.empty()) return "";
  const auto count = static_cast<int>(units.size());
  const int size = WideCharToMultiByte(code_page, flags, units.data(), count, nullptr, 0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) WideCharToMultiByte(code_page, flags, units.data(), count, bytes.data(), size);
  return bytes;
}

// utf16_to_gbk by its definition: a size query and conversion with the composing flag, read up to
// the first NUL.
Text utf16_to_gbk_by_size_query(const Bytes& units) {
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2);
  const Text gbk = multibyte_by_size_query(wide, CP_GBK, WC_COMPOSITECHECK);
  return gbk.substr(0, gbk.find('\0'));
}

// The input repeated up to the length from which the converter uses its tables, so that both
// ways through it are compared; the joins put the input's end before its start.
template <typename Unit>
std::basic_string<Unit> long_enough(std::basic_string_view<Unit> input) {
  std::basic_string<Unit> text(input);
  while (!input.empty() && text.size() < shortest_tabled_text) text += input;
  return text;
}

void check_one_pass_conversions(std::string_view bytes, std::u16string_view units) {
  for (unsigned code_page : {CP_GBK, CP_UTF8, CP_ACP}) {
    const std::u16string wide = wide_by_size_query(bytes, code_page);
    FUZZ_CHECK(multibyte_to_wide(bytes, code_page) == wide);
    for (unsigned target : {CP_GBK, CP_UTF8}) {
      FUZZ_CHECK(convert_code_page(bytes, code_page, target) ==
                 multibyte_by_size_query(wide, target, 0));
    }
  }
  for (unsigned code_page : {CP_GBK, CP_UTF8}) {
    for (std::uint32_t flags : {0U, WC_COMPOSITECHECK}) {
      FUZZ_CHECK(wide_to_multibyte(units, code_page, flags) ==
                 multibyte_by_size_query(units, code_page, flags));
    }
  }
}

// The routines of the code page Part that convert in one pass against the definitions they
// stand for.
void check_against_definitions(const Text& raw, const Bytes& units) {
  const Bytes by_definition = multibyte_to_utf16(raw, CP_GBK);  // with GBK its budget is exact
  FUZZ_CHECK(gbk_to_utf16(raw) == by_definition);
  FUZZ_CHECK(utf16_to_gbk(units) == utf16_to_gbk_by_size_query(units));
  const Text gbk = utf8_to_gbk(raw);
  FUZZ_CHECK(gbk == utf16_to_multibyte(multibyte_to_utf16(raw), CP_GBK));
  // Read back at once, as a fetched page is for the engine, and again.
  const Bytes gbk_by_definition = multibyte_to_utf16(gbk, CP_GBK);
  FUZZ_CHECK(gbk_to_utf16(gbk) == gbk_by_definition);
  FUZZ_CHECK(gbk_to_utf16(gbk, true) ==
             Bytes(gbk_by_definition.begin(),
                   gbk_by_definition.end() - (gbk_by_definition.empty() ? 0 : 2)));
  // Handed over, as a fetched page is to the regular-expression object, at once and again.
  FUZZ_CHECK(utf8_to_gbk(raw) == gbk);
  for (int reading = 0; reading < 2; ++reading) {
    const auto shared = gbk_to_shared_utf16(gbk);
    const auto* shared_bytes = reinterpret_cast<const std::uint8_t*>(shared->data());
    FUZZ_CHECK(Bytes(shared_bytes, shared_bytes + 2 * shared->size()) == gbk_by_definition);
  }
  FUZZ_CHECK(gbk_to_utf8(raw) == utf16_to_multibyte(by_definition, CP_UTF8));
  // A GB18030 page read for its units in one pass, long enough to go through the tables.
  const std::string page = std::string(shortest_tabled_text, ' ') + raw;
  if (const auto page_units = own_gbk_units(page)) {
    FUZZ_CHECK(gb18030_to_gbk(page) == page);
    FUZZ_CHECK(*page_units == *multibyte_to_terminated_wide(page, CP_GBK));
  }
  // How the regular-expression object reads a text back: the units up to the first zero unit.
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2);
  FUZZ_CHECK(wide_to_multibyte(wide.substr(0, wide.find(u'\0')), CP_ACP) ==
             utf16_to_multibyte(units, CP_ACP));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text raw(reinterpret_cast<const char*>(data), size);
  const Text text = texts_of(data, size, 1)[0];
  const Bytes units(data, data + size);

  const std::u16string_view input_units(reinterpret_cast<const char16_t*>(units.data()),
                                        units.size() / 2);
  check_one_pass_conversions(raw, input_units);
  const std::u16string long_units = long_enough(input_units);
  check_one_pass_conversions(long_enough(std::string_view(raw)), long_units);
  check_against_definitions(raw, units);
  const Bytes long_unit_bytes(
      reinterpret_cast<const std::uint8_t*>(long_units.data()),
      reinterpret_cast<const std::uint8_t*>(long_units.data()) + 2 * long_units.size());
  check_against_definitions(long_enough(std::string_view(raw)), long_unit_bytes);

  // GBK to UTF-16: one zero unit, at the end, unless it is dropped.
  const Bytes wide = gbk_to_utf16(raw);
  FUZZ_CHECK(wide.size() % 2 == 0);
  FUZZ_CHECK(text.empty() == wide.empty());
  if (!wide.empty()) {
    FUZZ_CHECK(first_zero_unit(wide) == wide.size() / 2 - 1);
    const Bytes bare = gbk_to_utf16(raw, true);
    FUZZ_CHECK(bare.size() + 2 == wide.size() && starts_with(wide, bare));
  }
  FUZZ_CHECK(starts_with(multibyte_to_utf16(raw, 0), wide));

  // Arbitrary units, odd lengths and missing zero units included.
  const Text as_utf8 = utf16_to_multibyte(units, 65001);
  FUZZ_CHECK(is_valid_utf8(as_utf8));
  FUZZ_CHECK(as_utf8.find('\0') == Text::npos);
  FUZZ_CHECK(utf16_to_multibyte(units, 0).find('\0') == Text::npos);
  FUZZ_CHECK(utf16_to_gbk(units).find('\0') == Text::npos);
  FUZZ_CHECK(first_zero_unit(units) > 0 || as_utf8.empty());

  // Arbitrary bytes read as UTF-8 come back as valid UTF-8 and as GBK without NUL.
  const Bytes from_utf8 = multibyte_to_utf16(raw, 65001);
  FUZZ_CHECK(from_utf8.size() % 2 == 0);
  FUZZ_CHECK(is_valid_utf8(utf16_to_multibyte(from_utf8, 65001)));
  FUZZ_CHECK(utf8_to_gbk(raw).find('\0') == Text::npos);
  FUZZ_CHECK(is_valid_utf8(gbk_to_utf8(raw)));

  // Valid UTF-8 goes to UTF-16 and back unchanged.
  if (is_valid_utf8(text)) {
    FUZZ_CHECK(utf16_to_multibyte(multibyte_to_utf16(text, 65001), 65001) == text);
  }

  // GBK whose every character the table maps (no U+FFFD) survives both round trips.
  const Text gbk = gbk_of(text);
  const Bytes gbk_wide = gbk_to_utf16(gbk);
  if (!holds_unit(gbk_wide, u'\uFFFD')) {
    FUZZ_CHECK(utf16_to_gbk(gbk_wide) == gbk);
    FUZZ_CHECK(utf16_to_multibyte(gbk_wide, 936) == gbk);
    FUZZ_CHECK(utf8_to_gbk(gbk_to_utf8(gbk)) == gbk);
  }
  return 0;
}
