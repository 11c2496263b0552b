#include "text/code_pages.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/code_page_converter/chinese_code_pages.h"
#include "platform/code_page_converter/gb18030_to_gbk.h"
#include "platform/code_page_converter/wide_char_conversion.h"

namespace {

// A Text ends at its first NUL, so one that starts with NUL holds no text.
bool holds_no_text(const Text& text) {
  return text.c_str()[0] == '\0';
}

// UTF-16 in a Bytes is little-endian, as this machine's char16_t is, so the converter reads and
// writes the units of a Bytes in place.
static_assert(std::endian::native == std::endian::little);

static_assert(gbk_code_page == CP_GBK && utf8_code_page == CP_UTF8 &&
              gb18030_code_page == CP_GB18030 && big5_code_page == CP_BIG5);

char16_t* units_in(Bytes& bytes) {
  return reinterpret_cast<char16_t*>(bytes.data());
}

const char16_t* units_in(const Bytes& bytes) {
  return reinterpret_cast<const char16_t*>(bytes.data());
}

// The number of units up to and including the first zero unit, or of all whole units when there
// is none.
std::size_t units_through_terminator(const Bytes& bytes) {
  const std::size_t whole_units = bytes.size() / 2;
  for (std::size_t i = 0; i < whole_units; ++i) {
    if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) return i + 1;
  }
  return whole_units;
}

std::string_view up_to_first_nul(const Text& text) {
  return std::string_view(text.data(), std::min(text.find('\0'), text.size()));
}

void cut_at_first_nul(Text& text) {
  text.resize(std::strlen(text.c_str()));
}

}  // namespace

// Inputs beyond what the converter counts in an int (2 GB of text, 1 GB of units) give an empty
// result, as any failed conversion does.

// gbk_to_utf16, utf16_to_gbk, gbk_to_utf8 and utf8_to_gbk convert in one pass, with the
// converter's whole-text routines, what the size query and conversion of multibyte_to_utf16 and
// utf16_to_multibyte would give them: GBK and UTF-8 input make no more units than they have
// bytes, so the result needs no budget.

Bytes gbk_to_utf16(const Text& text, bool drop_terminator) {
  const std::string_view gbk = up_to_first_nul(text);
  if (gbk.empty()) return Bytes();
  Bytes units(2 * (gbk.size() + 1));
  const std::size_t unit_count = multibyte_to_wide(gbk, CP_GBK, units_in(units));
  if (unit_count == 0) return Bytes();
  // The zero unit after the converted ones is already in place.
  units.resize(2 * (drop_terminator ? unit_count : unit_count + 1));
  return units;
}

std::shared_ptr<const std::u16string> gbk_to_shared_utf16(const Text& text) {
  return multibyte_to_terminated_wide(up_to_first_nul(text), CP_GBK);
}

Text utf16_to_gbk(const Bytes& units) {
  const std::size_t unit_count = units.size() / 2;
  if (unit_count == 0 || unit_count > static_cast<std::size_t>(INT_MAX)) return Text();
  Text gbk = wide_to_multibyte(std::u16string_view(units_in(units), unit_count), CP_GBK,
                               WC_COMPOSITECHECK);
  cut_at_first_nul(gbk);
  return gbk;
}

Bytes multibyte_to_utf16(const Text& text, int code_page) {
  if (holds_no_text(text)) return Bytes();
  const auto page = static_cast<unsigned>(code_page);
  // The budget is what the text makes read in the ANSI code page, whatever `code_page` is.
  const int budget = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (budget <= 0) return Bytes();
  Bytes units(2 * static_cast<std::size_t>(budget));
  if (MultiByteToWideChar(page, 0, text.c_str(), -1, units_in(units), budget) == 0) {
    // Only input that is invalid in `code_page` (or a code page the converter lacks) gets here.
    // Rather than cut the text short and lose its zero unit, the result gets the room the whole
    // conversion needs: every unit, then the zero unit, and no padding.
    const int needed = MultiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0) return Bytes();
    units.assign(2 * static_cast<std::size_t>(needed), 0);
    MultiByteToWideChar(page, 0, text.c_str(), -1, units_in(units), needed);
  }
  return units;
}

Text utf16_to_multibyte(const Bytes& units, int code_page) {
  // Without a zero unit the end of `units` ends the text; nothing past it is read.
  const std::size_t unit_count = units_through_terminator(units);
  if (unit_count == 0 || unit_count > static_cast<std::size_t>(INT_MAX)) return Text();
  const auto page = static_cast<unsigned>(code_page);
  const char16_t* wide = units_in(units);
  const int count = static_cast<int>(unit_count);
  const int ansi_size = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0);
  if (ansi_size <= 0) return Text();
  const int budget = static_cast<int>(std::min<long long>(2LL * ansi_size, INT_MAX));
  Text converted(static_cast<std::size_t>(budget), ' ');
  int written = WideCharToMultiByte(page, 0, wide, count, converted.data(), budget);
  if (written == 0) {
    // The text needs more than twice its GBK size in `code_page` (UTF-8 of characters that GBK
    // lacks, which GBK writes as one "?" each). It gets the room it needs instead of being cut.
    const int needed = WideCharToMultiByte(page, 0, wide, count, nullptr, 0);
    if (needed <= 0) return Text();
    converted.assign(static_cast<std::size_t>(needed), ' ');
    written = WideCharToMultiByte(page, 0, wide, count, converted.data(), needed);
  }
  converted.resize(static_cast<std::size_t>(written));
  cut_at_first_nul(converted);
  return converted;
}

Text gbk_to_utf8(const Text& text) {
  return convert_code_page(up_to_first_nul(text), CP_GBK, CP_UTF8);
}

Text utf8_to_gbk(const Text& text) {
  return convert_code_page(up_to_first_nul(text), CP_UTF8, CP_GBK);
}

Text multibyte_to_gbk(const Text& text, int code_page) {
  switch (code_page) {
    case gbk_code_page:
      return Text(up_to_first_nul(text));
    case gb18030_code_page:
      return gb18030_to_gbk(up_to_first_nul(text));
    case big5_code_page:
      return convert_code_page(up_to_first_nul(text), CP_BIG5, CP_GBK);
    case utf8_code_page:
      return utf8_to_gbk(text);
    default:
      return Text();
  }
}

Text utf8_to_multibyte(const Text& utf8, int code_page) {
  switch (code_page) {
    case gbk_code_page:
    case gb18030_code_page:
    case big5_code_page:
      return convert_code_page(up_to_first_nul(utf8), CP_UTF8, static_cast<unsigned>(code_page));
    case utf8_code_page:
      return Text(up_to_first_nul(utf8));
    default:
      return Text();
  }
}
