#include "platform/code_page_converter/chinese_code_pages.h"

#include <unicode/ucnv.h>

#include <bitset>
#include <memory>
#include <vector>

#include "platform/code_page_converter/wide_char_conversion.h"
#include "platform/threads/program_end.h"

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// Opening a converter is costly, so each thread keeps one for each code page.
UConverter* converter_for(unsigned code_page) {
  thread_local ConverterHandle gb18030;
  thread_local ConverterHandle big5;
  ConverterHandle& converter = code_page == CP_GB18030 ? gb18030 : big5;
  if (!converter) {
    UErrorCode status = U_ZERO_ERROR;
    converter.reset(ucnv_open(code_page == CP_GB18030 ? "gb18030" : "windows-950-2000", &status));
    if (U_FAILURE(status)) {
      converter.reset();
      return nullptr;
    }
    // The question mark, as for GBK.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
  }
  ucnv_reset(converter.get());
  return converter.get();
}

bool is_lead(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

std::size_t pair_index(unsigned char lead, unsigned char trail) {
  return static_cast<std::size_t>(lead) << 8 | trail;
}

// Bit (lead << 8 | trail) is set where GB18030 reads the pair as a character that GBK writes
// with the same two bytes. Made from the converters' own answers, each pair followed by a space
// so that whatever a pair makes, the space after it starts afresh.
std::bitset<0x10000> make_pairs_alike() {
  std::bitset<0x10000> alike;
  std::string pairs;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      pairs += {static_cast<char>(lead), static_cast<char>(trail), ' '};
    }
  }
  std::u16string units(pairs.size(), u'\0');
  std::vector<int32_t> offsets(pairs.size());
  UConverter* converter = converter_for(CP_GB18030);
  if (converter == nullptr) return alike;
  UErrorCode status = U_ZERO_ERROR;
  const char* source = pairs.data();
  UChar* target = units.data();
  ucnv_toUnicode(converter, &target, units.data() + units.size(), &source,
                 pairs.data() + pairs.size(), offsets.data(), true, &status);
  if (U_FAILURE(status)) return alike;
  const auto written = static_cast<std::size_t>(target - units.data());
  // The pairs that made one unit, with that unit, in the order of the pairs.
  std::u16string single_units;
  std::vector<std::size_t> pair_starts;
  for (std::size_t k = 0; k + 1 < written; ++k) {
    const auto start = static_cast<std::size_t>(offsets[k]);
    if (pairs[start] == ' ' || offsets[k + 1] != static_cast<int32_t>(start + 2)) continue;
    single_units.push_back(units[k]);
    single_units.push_back(u' ');
    pair_starts.push_back(start);
  }
  const std::string gbk = wide_to_multibyte(single_units, CP_GBK);
  // Each unit and its space again: the pair is alike when the unit made exactly its two bytes.
  std::size_t at = 0;
  for (std::size_t start : pair_starts) {
    const std::size_t space = gbk.find(' ', at);
    if (space == std::string::npos) break;
    if (space == at + 2 && gbk.compare(at, 2, pairs, start, 2) == 0) {
      alike.set(pair_index(static_cast<unsigned char>(pairs[start]),
                           static_cast<unsigned char>(pairs[start + 1])));
    }
    at = space + 1;
  }
  return alike;
}

// Workers may still convert while the program ends.
const std::bitset<0x10000>& pairs_alike() {
  static const std::bitset<0x10000>& alike =
      never_destroyed<std::bitset<0x10000>>(make_pairs_alike());
  return alike;
}

// Whether every character of the text is ASCII or a pair that GB18030 and GBK write alike.
bool is_its_own_gbk(std::string_view text) {
  const std::bitset<0x10000>& alike = pairs_alike();
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    if (!is_lead(byte) || i + 1 == size ||
        !alike[pair_index(byte, static_cast<unsigned char>(text[i + 1]))]) {
      return false;
    }
    i += 2;
  }
  return true;
}

}  // namespace

bool is_chinese_code_page(unsigned code_page) {
  return code_page == CP_GB18030 || code_page == CP_BIG5;
}

std::optional<std::size_t> chinese_to_utf16(unsigned code_page, std::string_view input,
                                            char16_t* target, std::size_t room) {
  UConverter* converter = converter_for(code_page);
  if (converter == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const char* source = input.data();
  UChar* end = target;
  ucnv_toUnicode(converter, &end, target + room, &source, input.data() + input.size(), nullptr,
                 true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::size_t>(end - target);
}

std::string utf16_to_chinese(unsigned code_page, std::u16string_view units) {
  UConverter* converter = converter_for(code_page);
  if (converter == nullptr || units.empty()) return {};
  // GB18030 writes a unit in at most four bytes, Big5 in at most two.
  std::string bytes(4 * units.size(), '\0');
  UErrorCode status = U_ZERO_ERROR;
  const UChar* source = units.data();
  char* end = bytes.data();
  ucnv_fromUnicode(converter, &end, bytes.data() + bytes.size(), &source,
                   units.data() + units.size(), nullptr, true, &status);
  if (U_FAILURE(status)) return {};
  bytes.resize(static_cast<std::size_t>(end - bytes.data()));
  return bytes;
}

std::string gb18030_to_gbk(std::string_view gb18030) {
  if (is_its_own_gbk(gb18030)) return std::string(gb18030);
  return convert_code_page(gb18030, CP_GB18030, CP_GBK);
}
