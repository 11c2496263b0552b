#include "search/result_page.h"

#include "sites/page_address.h"
#include "sites/page_rows.h"
#include "sites/site_definition.h"
#include "text/code_pages.h"

Text result_page_address(const Text& site_base, const Text& keyword, int page_number) {
  return page_address(built_in_definition(), site_base, gbk_to_utf8(keyword), page_number);
}

std::vector<Hit> hits_in_page(const Text& decoded_page) {
  return rows_in_page(built_in_definition(), decoded_page);
}
