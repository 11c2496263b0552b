/*
 * Builds a result page's address by appending the page path (or the first-page path for page 1) to
 * the site address. The path's {page} becomes the number, and {keyword} becomes the keyword
 * converted to its code page and then percent-encoded.
 */
#include "sites/page_address.h"

#include <string>

#include "text/code_pages.h"
#include "text/text_search.h"
#include "text/url_coding.h"

Text page_address(const SiteDefinition& definition, const Text& address, const Text& keyword_utf8,
                  int page_number) {
  const Text& path = page_number == 1 && definition.first_page_path ? *definition.first_page_path
                                                                    : definition.page_path;
  const Text keyword =
      url_encode(utf8_to_multibyte(keyword_utf8, charset_code_page(definition.keyword_encoding)));
  return address + replace_all(replace_all(path, "{page}", std::to_string(page_number)),
                               "{keyword}", keyword);
}
