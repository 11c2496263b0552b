#include "platform/code_page_converter/gb18030_to_gbk.h"

#include <bitset>
#include <optional>
#include <vector>

#include "platform/code_page_converter/chinese_code_pages.h"
#include "platform/code_page_converter/gbk_tables.h"
#include "platform/code_page_converter/table_conversion.h"
#include "platform/code_page_converter/wide_char_conversion.h"
#include "platform/threads/program_end.h"

namespace {

bool is_lead(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

std::size_t alike_index(unsigned char lead, unsigned char trail) {
  return static_cast<std::size_t>(lead) << 8 | trail;
}

// Bit (lead << 8 | trail) is set where GB18030 reads the pair as a character that GBK writes
// with the same two bytes. Made from the converters' own answers, each pair followed by a space:
// whatever a pair makes (no pair makes a space), the space after it starts afresh and marks
// where the pair's units end.
std::bitset<0x10000> make_pairs_alike() {
  std::bitset<0x10000> alike;
  std::string pairs;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      pairs += {static_cast<char>(lead), static_cast<char>(trail), ' '};
    }
  }
  std::u16string units(pairs.size(), u'\0');
  const std::optional<std::size_t> written =
      chinese_to_utf16(CP_GB18030, pairs, units.data(), units.size());
  if (!written) return alike;
  units.resize(*written);
  // The pairs that made one unit, each unit followed by a space again, and where each pair is.
  std::u16string single_units;
  std::vector<std::size_t> pair_starts;
  std::size_t unit_start = 0;
  for (std::size_t pair_start = 0; pair_start < pairs.size(); pair_start += 3) {
    const std::size_t space = units.find(u' ', unit_start);
    if (space == std::u16string::npos) break;
    if (space == unit_start + 1) {
      single_units += {units[unit_start], u' '};
      pair_starts.push_back(pair_start);
    }
    unit_start = space + 1;
  }
  const std::string gbk = wide_to_multibyte(single_units, CP_GBK);
  // The pair is alike when its unit made exactly its two bytes.
  std::size_t at = 0;
  for (std::size_t start : pair_starts) {
    const std::size_t space = gbk.find(' ', at);
    if (space == std::string::npos) break;
    if (space == at + 2 && gbk.compare(at, 2, pairs, start, 2) == 0) {
      alike.set(alike_index(static_cast<unsigned char>(pairs[start]),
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
        !alike[alike_index(byte, static_cast<unsigned char>(text[i + 1]))]) {
      return false;
    }
    i += 2;
  }
  return true;
}

}  // namespace

std::string gb18030_to_gbk(std::string_view gb18030) {
  if (is_its_own_gbk(gb18030)) return std::string(gb18030);
  return convert_code_page(gb18030, CP_GB18030, CP_GBK);
}

std::shared_ptr<const std::u16string> own_gbk_units(std::string_view gb18030) {
  if (gb18030.empty() || !unit_table_in_use(gb18030.size())) return nullptr;
  auto units = std::make_shared<std::u16string>(gb18030.size() + 1, u'\0');
  const std::optional<std::size_t> written =
      accepted_gbk_to_units_by_table(gb18030, units->data(), pairs_alike());
  if (!written) return nullptr;
  // The zero unit after them is already in place.
  units->resize(*written + 1);
  return units;
}
