#include "text/gbk_literal.h"

#include "platform/code_page_converter/wide_char_conversion.h"

namespace gbk_literal_detail {

Text utf8_literal_to_gbk(std::string_view utf8) {
  return convert_code_page(utf8, CP_UTF8, CP_GBK);
}

}  // namespace gbk_literal_detail
