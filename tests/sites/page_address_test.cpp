/*
 * Checks page_address, which fills a definition's path template with the keyword, percent-escaped
 * in the keyword encoding, and with the page number, then appends the result to a base address.
 */
#include "sites/page_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sites/site_definition.h"

namespace {

struct AddressCase {
  std::optional<std::string> first_page_path;
  std::string page_path;
  Charset keyword_encoding;
  std::string keyword;  // UTF-8
  int page;
  std::string address;
};

// Page 1 uses first_page_path when one is set, else page_path with 1 filled in. Every {keyword} is
// replaced, and a character the encoding lacks is sent as "?", escaped %3F.
TEST(PageAddress, FillsTheTemplateWithTheKeywordInItsEncodingAndThePage) {
  const std::string base = "http://127.0.0.1:47321";
  const AddressCase cases[] = {
      {std::nullopt, "/s/{keyword}/{page}/", Charset::utf8, "毒战", 2,
       base + "/s/%E6%AF%92%E6%88%98/2/"},
      {std::nullopt, "/s/{keyword}/{page}/", Charset::utf8, "毒战", 1,
       base + "/s/%E6%AF%92%E6%88%98/1/"},
      {"/search?q={keyword}", "/search?q={keyword}&p={page}", Charset::gbk, "毒战", 1,
       base + "/search?q=%B6%BE%D5%BD"},
      {"/search?q={keyword}", "/search?q={keyword}&p={page}", Charset::gbk, "毒战", 3,
       base + "/search?q=%B6%BE%D5%BD&p=3"},
      {std::nullopt, "/{keyword}-{page}/{keyword}", Charset::gb18030, "한", 1,
       base + "/%83%36%84%33-1/%83%36%84%33"},
      {std::nullopt, "/s/{keyword}", Charset::gbk, "한", 1, base + "/s/%3F"},
      {std::nullopt, "/s/{keyword}", Charset::big5, "中文", 1, base + "/s/%A4%A4%A4%E5"},
  };
  for (const AddressCase& c : cases) {
    SiteDefinition definition;
    definition.first_page_path = c.first_page_path;
    definition.page_path = c.page_path;
    definition.keyword_encoding = c.keyword_encoding;
    EXPECT_EQ(page_address(definition, base, c.keyword, c.page), c.address)
        << c.page_path << " " << c.keyword << " " << c.page;
  }
}

}  // namespace
