#include "platform/code_page_converter/wide_char_conversion.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page_converter/chinese_code_pages.h"
#include "platform/code_page_converter/gbk_tables.h"
#include "platform/code_page_converter/icu_steps.h"
#include "platform/code_page_converter/size_queries.h"
#include "platform/code_page_converter/table_conversion.h"

namespace {

// A thread converts its texts in room that it keeps for its next text: fresh memory costs more
// to touch than to convert. The room of an unusually large text is given back.
template <typename Unit>
void give_back_large_room(std::basic_string<Unit>& room) {
  constexpr std::size_t kept_room = std::size_t{32} << 20;
  if (room.capacity() * sizeof(Unit) > kept_room) std::basic_string<Unit>().swap(room);
}

// UTF-8 to GBK through the tables, with the units decoded on the way in `units`, followed by a
// zero unit. Nothing where the text takes the converter's steps one by one: a text too short for
// the tables, or one that makes more bytes of GBK than of UTF-8, which text of the basic plane
// never does.
struct GbkByTable {
  std::string gbk;
  // Whether `units` are those the GBK reads back as.
  bool units_read_back = false;
};

std::optional<GbkByTable> gbk_and_units_by_table(std::string_view text, std::u16string& units) {
  if (!gbk_table_in_use(text.size()) || text.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::nullopt;
  }
  thread_local std::string room;
  if (room.size() < text.size()) room.resize(text.size());
  const std::optional<Utf8ToGbk> written =
      utf8_to_gbk_by_table(text, room.data(), text.size(), units);
  std::optional<GbkByTable> converted;
  if (written) {
    converted = GbkByTable{std::string(room.data(), written->gbk_size), written->units_read_back};
  }
  give_back_large_room(room);
  return converted;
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
  return wide_by_size_query(table_of(code_page), flags, std::string_view(multi_byte, length), wide,
                            wide_size);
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
  return multibyte_by_size_query(table_of(code_page), flags, std::u16string_view(wide, length),
                                 multi_byte, multi_byte_size);
}

std::size_t multibyte_to_wide(std::string_view text, unsigned code_page, char16_t* wide) {
  if (is_chinese_code_page(code_page)) {
    return chinese_to_utf16(code_page, text, wide, text.size() * most_units_a_byte).value_or(0);
  }
  if (text.empty() || !is_known(code_page) || text.size() > static_cast<std::size_t>(INT_MAX)) {
    return 0;
  }
  const unsigned table = table_of(code_page);
  const std::optional<std::size_t> written =
      table == CP_GBK && unit_table_in_use(text.size())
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
  auto units = std::make_shared<std::u16string>(text.size() * most_units_a_byte + 1, u'\0');
  const std::size_t unit_count = multibyte_to_wide(text, code_page, units->data());
  // The zero unit after the converted ones is already in place.
  units->resize(unit_count == 0 ? 0 : unit_count + 1);
  return units;
}

std::string wide_to_multibyte(std::u16string_view units, unsigned code_page, std::uint32_t flags) {
  std::string bytes;
  wide_to_multibyte(units, code_page, bytes, flags);
  return bytes;
}

void wide_to_multibyte(std::u16string_view units, unsigned code_page, std::string& bytes,
                       std::uint32_t flags) {
  bytes.clear();
  const std::size_t most_units =
      (flags & WC_COMPOSITECHECK) != 0 ? most_units_composed_from_a_unit : 1;
  if (units.empty() || !(is_known(code_page) || is_chinese_code_page(code_page)) ||
      units.size() > static_cast<std::size_t>(INT_MAX) / (most_units * most_bytes_a_unit)) {
    return;
  }
  std::u16string composed;
  if ((flags & WC_COMPOSITECHECK) != 0) {
    compose_marks(units, composed);
    units = composed;
  }
  if (is_chinese_code_page(code_page)) {
    bytes = utf16_to_chinese(code_page, units);
    return;
  }
  const unsigned table = table_of(code_page);
  bytes.resize(units.size() * most_bytes_a_unit);
  const std::optional<std::size_t> written =
      table == CP_GBK && gbk_table_in_use(units.size())
          ? units_to_gbk_by_table(units, bytes.data())
          : convert_from_utf16(table, units, bytes.data(), bytes.size());
  bytes.resize(written.value_or(0));
}

std::string convert_code_page(std::string_view text, unsigned from_code_page,
                              unsigned to_code_page) {
  if (table_of(from_code_page) == CP_UTF8 && table_of(to_code_page) == CP_GBK) {
    // The units decoded on the way are not wanted here; their room is kept for the next text.
    thread_local std::u16string units_room;
    std::optional<GbkByTable> converted = gbk_and_units_by_table(text, units_room);
    give_back_large_room(units_room);
    if (converted) return std::move(converted->gbk);
  }
  return wide_to_multibyte(multibyte_to_wide(text, from_code_page), to_code_page);
}

GbkWithUnits utf8_to_gbk_with_units(std::string_view text) {
  if (text.empty()) return {std::string(), std::make_shared<const std::u16string>()};
  auto units = std::make_shared<std::u16string>();
  std::optional<GbkByTable> converted = gbk_and_units_by_table(text, *units);
  if (converted && converted->units_read_back) return {std::move(converted->gbk), std::move(units)};
  std::string gbk = converted ? std::move(converted->gbk)
                              : wide_to_multibyte(multibyte_to_wide(text, CP_UTF8), CP_GBK);
  std::shared_ptr<const std::u16string> read_back = multibyte_to_terminated_wide(gbk, CP_GBK);
  return {std::move(gbk), std::move(read_back)};
}
