#include "platform/code_page_converter/chinese_code_pages.h"

#include <unicode/ucnv.h>

#include <memory>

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
