#include "sites/page_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/text/byte_strings.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

struct NameCase {
  std::string name;
  std::optional<Charset> charset;
};

TEST(CharsetNamed, KnowsTheNamesPagesUseInAnyCase) {
  const NameCase cases[] = {
      {"utf-8", Charset::utf8}, {"UTF8", Charset::utf8},
      {"GBK", Charset::gbk},    {"gb2312", Charset::gbk},
      {"x-gbk", Charset::gbk},  {"CP936", Charset::gbk},
      {"EUC-CN", Charset::gbk}, {"GB18030", Charset::gb18030},
      {"Big5", Charset::big5},  {"iso-8859-1", std::nullopt},
      {"", std::nullopt},       {"gbk2", std::nullopt},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(charset_named(c.name), c.charset) << c.name;
  }
}

// "毒战" in GBK, which GB18030 writes alike.
const std::string gbk_title = "\xB6\xBE\xD5\xBD";

struct PageCase {
  const char* what;
  std::string content_type;
  std::string page;
  bool decode_percent_escapes;
  // What the page's text ends in: the markup before it reads alike in every case.
  std::string expected_end_hex;
};

TEST(PageText, ReadsThePageInTheEncodingItDeclares) {
  const std::string meta_gbk = "<meta charset=\"gbk\">";
  const std::string utf8_title = "\xE6\xAF\x92\xE6\x88\x98";
  const PageCase cases[] = {
      {"gbk in the header", "text/html; charset=gbk", "<b>" + gbk_title, false, "3E B6 BE D5 BD"},
      {"quoted, upper case", "text/html; Charset=\"GB2312\"", gbk_title, false, "B6 BE D5 BD"},
      {"a meta charset tag", "text/html", "<html>" + meta_gbk + gbk_title, false, "3E B6 BE D5 BD"},
      {"a meta http-equiv tag", "",
       "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=big5'>\xA4\xA4\xA4\xE5", false,
       "3E D6 D0 CE C4"},
      {"nothing declared: UTF-8", "text/html", "<b>" + utf8_title, false, "3E B6 BE D5 BD"},
      {"the header wins over the markup", "text/html; charset=utf-8", meta_gbk + utf8_title, false,
       "3E B6 BE D5 BD"},
      {"the header wins the other way", "text/html; charset=gbk",
       "<meta charset=utf-8>" + gbk_title, false, "3E B6 BE D5 BD"},
      // Read as UTF-8 the GBK title is corrupt: B6 and BE are bytes out of place, D5 BD an
      // Armenian letter GBK lacks.
      {"a declaration beyond the first 1 KiB counts not", "",
       std::string(1024, ' ') + meta_gbk + gbk_title, false, "3E 3F 3F 3F"},
      {"an encoding not read here counts as none", "text/html; charset=iso-8859-1",
       meta_gbk + gbk_title, false, "3E B6 BE D5 BD"},
      // Four-byte GB18030: a Korean syllable GBK lacks becomes one "?", its neighbours stay.
      {"four-byte characters", "text/html; charset=gb18030",
       "<b>" + gbk_title.substr(0, 2) + "\x83\x36\x84\x33" + gbk_title.substr(2), false,
       "3E B6 BE 3F D5 BD"},
      {"big5", "text/html; charset=big5", "<b>\xA4\xA4\xA4\xE5", false, "3E D6 D0 CE C4"},
      // The described site's path: escapes decoded first, then the page read.
      {"escapes, then UTF-8", "", "<b>%E6%AF%92\xE6\x88\x98", true, "3E B6 BE D5 BD"},
      {"escapes, then GBK", "text/html; charset=gbk", "<b>%B6%BE\xD5\xBD", true, "3E B6 BE D5 BD"},
  };
  for (const PageCase& c : cases) {
    const std::string text =
        hex_of(page_text(c.page, page_charset(c.content_type, c.page), c.decode_percent_escapes));
    EXPECT_TRUE(text.ends_with(c.expected_end_hex)) << c.what << ": " << text;
  }
}

// A page read for matching is the same GBK, with the units that GBK reads back as, whichever way
// it was read; the long pages are the ones that take the tables and the one-pass read.
TEST(DecodedPage, IsThePageTextWithTheUnitsItReadsBackAs) {
  const std::string padding(4096, ' ');
  struct Case {
    std::string content_type;
    std::string page;
    bool decode_percent_escapes;
  };
  const Case cases[] = {
      {"text/html; charset=gbk", padding + "<b>" + gbk_title, false},
      {"text/html; charset=gbk", "<b>" + gbk_title, false},
      {"text/html; charset=gb18030", padding + gbk_title + "\x83\x36\x84\x33", false},
      {"text/html; charset=gbk", padding + "\xA8\xBC" + gbk_title, false},
      {"text/html; charset=gbk", padding + "%B6%BE" + gbk_title, true},
      // What follows a zero byte is no part of the page's text.
      {"text/html; charset=gbk", padding + gbk_title + std::string(1, '\0') + "tail", false},
      {"text/html; charset=big5", padding + "\xA4\xA4\xA4\xE5", false},
      {"text/html; charset=utf-8", padding + "\xE6\xAF\x92", false},
  };
  for (const Case& c : cases) {
    const Charset charset = page_charset(c.content_type, c.page);
    const DecodedPage page = decoded_page(c.page, charset, c.decode_percent_escapes);
    const Text text = page_text(c.page, charset, c.decode_percent_escapes);
    EXPECT_EQ(hex_of(page.gbk), hex_of(text)) << c.page.substr(0, 40);
    if (page.units) {
      EXPECT_EQ(*page.units, *gbk_to_shared_utf16(text)) << hex_of(text);
    }
  }
  // A long GBK page comes with its units.
  EXPECT_NE(decoded_page(cases[0].page, Charset::gb18030, false).units, nullptr);
}

TEST(PageCharset, AFixedEncodingOverridesTheDeclaration) {
  EXPECT_EQ(page_charset("text/html; charset=gbk", "", Charset::big5), Charset::big5);
  EXPECT_EQ(page_charset("text/html", "", Charset::gbk), Charset::gb18030);
}

}  // namespace
