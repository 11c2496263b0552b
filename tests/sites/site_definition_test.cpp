/*
 * Checks what text definition_page_text makes of a fetched page. It covers whether percent escapes
 * are decoded before the bytes are read, and which encoding reads them: the definition's fixed
 * one, else the charset the Content-Type declares, else UTF-8.
 */
#include "sites/site_definition.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/text/byte_strings.h"
#include "text/url_coding.h"

namespace {

struct DefinitionPageCase {
  const char* what;
  std::optional<Charset> encoding;
  bool decode_percent_escapes;
  std::string content_type;
  std::string page;
  std::string expected_hex;
};

TEST(DefinitionPageText, ReadsThePageAsTheDefinitionSays) {
  const DefinitionPageCase cases[] = {
      {"declared GBK: escapes decoded, then read as GB18030", std::nullopt, true,
       "text/html; charset=GBK", "%B6%BE\xD5\xBD%A2%E3", "B6 BE D5 BD 80"},
      {"nothing declared: escapes decoded, then read as UTF-8", std::nullopt, true, "text/html",
       "%E6%AF%92\xE6\x88\x98", "B6 BE D5 BD"},
      {"escapes left alone", std::nullopt, false, "text/html; charset=gbk", "%B6\xD5\xBD",
       "25 42 36 D5 BD"},
      {"a fixed encoding over the declared one", Charset::big5, false, "text/html; charset=gbk",
       "\xA4\xA4", "D6 D0"},
      {"a fixed GBK over a page that declares UTF-8", Charset::gbk, false,
       "text/html; charset=utf-8", "\xB6\xBE", "B6 BE"},
  };
  // A default SiteDefinition with only the encoding and the escape switch set, so each case varies
  // just those two against the declared charset; expected_hex holds the result's bytes as hex_of
  // writes them.
  for (const DefinitionPageCase& c : cases) {
    SiteDefinition definition;
    definition.encoding = c.encoding;
    definition.decode_percent_escapes = c.decode_percent_escapes;
    EXPECT_EQ(hex_of(definition_page_text(definition, c.page, c.content_type)), c.expected_hex)
        << c.what;
  }
}

// The described site's pages go the way they always went: whole-page escapes, then UTF-8.
TEST(DefinitionPageText, UnderTheBuiltInDefinitionReadsAnUndeclaredPageAsDescribed) {
  // The page mixes escapes with raw bytes; under the built-in definition the result must equal
  // url_decode over the whole page.
  const Text page = "<li><a href=\"/d/1\">%E6%AF%92\xE6\x88\x98</a></li><li>";
  EXPECT_EQ(definition_page_text(built_in_definition(), page, "text/html"), url_decode(page, true));
  EXPECT_EQ(hex_of(definition_page_text(built_in_definition(), "%B6%BE", "text/html; charset=gbk")),
            "B6 BE");
}

}  // namespace
