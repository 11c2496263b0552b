/*
 * Converts whole texts between UTF-16 and GB18030 or Big5, each call going through the converter
 * that thread_converter hands out for the chosen ICU name.
 */
#include "platform/code_page_converter/chinese_code_pages.h"

#include "platform/code_page_converter/icu_steps.h"

namespace {

UConverter* converter_for(unsigned code_page) {
  // Any number other than CP_GB18030 picks the Big5 converter.
  return thread_converter(code_page == CP_GB18030 ? "gb18030" : "windows-950-2000");
}

}  // namespace

bool is_chinese_code_page(unsigned code_page) {
  return code_page == CP_GB18030 || code_page == CP_BIG5;
}

std::optional<std::size_t> chinese_to_utf16(unsigned code_page, std::string_view input,
                                            char16_t* target, std::size_t room) {
  return converter_to_utf16(converter_for(code_page), input, target, room);
}

std::string utf16_to_chinese(unsigned code_page, std::u16string_view units) {
  // Empty units give an empty string without asking for a converter.
  if (units.empty()) return {};
  // GB18030 writes a unit in at most four bytes, Big5 in at most two.
  std::string bytes(4 * units.size(), '\0');
  const std::optional<std::size_t> written =
      converter_from_utf16(converter_for(code_page), units, bytes.data(), bytes.size());
  // A failed conversion also yields an empty string, so it cannot be told apart from empty input.
  if (!written) return {};
  bytes.resize(*written);
  return bytes;
}
