/*
 * Converts a Text between GBK and UTF-8 through convert_code_page, reading only up to its first
 * NUL.
 */
#include "platform/code_page_converter/gbk_utf8.h"

#include <algorithm>
#include <string_view>

#include "platform/code_page_converter/wide_char_conversion.h"

namespace {

std::string_view up_to_first_nul(const Text& text) {
  // find answers npos when there is no NUL, so min keeps the whole text.
  return std::string_view(text.data(), std::min(text.find('\0'), text.size()));
}

}  // namespace

Text gbk_to_utf8(const Text& text) {
  return convert_code_page(up_to_first_nul(text), CP_GBK, CP_UTF8);
}

Text utf8_to_gbk(const Text& text) {
  return convert_code_page(up_to_first_nul(text), CP_UTF8, CP_GBK);
}
