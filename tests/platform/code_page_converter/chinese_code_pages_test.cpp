#include "platform/code_page_converter/chinese_code_pages.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/code_page_converter/gb18030_to_gbk.h"
#include "platform/code_page_converter/wide_char_conversion.h"

namespace {

struct WholeTextCase {
  unsigned code_page;
  std::string bytes;
  std::u16string units;
};

TEST(ChineseCodePages, ReadAndWriteWholeTexts) {
  const WholeTextCase cases[] = {
      {CP_GB18030, "\xB6\xBE\xD5\xBD", u"\u6BD2\u6218"},
      // Four-byte sequences: a character outside GBK, and one outside the basic plane.
      {CP_GB18030, "A\x83\x36\x84\x33Z", u"A\uD55CZ"},
      {CP_GB18030, "\x94\x39\xFC\x36", u"\U0001F600"},
      {CP_GB18030, "\xA2\xE3", u"\u20AC"},
      {CP_BIG5, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
      {CP_BIG5, "\xAC\x72\xBE\xD4", u"\u6BD2\u6230"},
  };
  for (const WholeTextCase& c : cases) {
    EXPECT_EQ(multibyte_to_wide(c.bytes, c.code_page), c.units) << c.code_page << " " << c.bytes;
    EXPECT_EQ(wide_to_multibyte(c.units, c.code_page), c.bytes) << c.code_page << " " << c.bytes;
  }
}

TEST(ChineseCodePages, ReplaceWhatTheyCannotHold) {
  // A lead byte without its trail reads as the substitute; Big5 lacks the simplified 战.
  EXPECT_EQ(multibyte_to_wide("A\x81", CP_GB18030), u"A\uFFFD");
  EXPECT_EQ(wide_to_multibyte(u"\u6BD2\u6218", CP_BIG5), "\xAC\x72?");
  // Every character of the basic plane fits GB18030, four bytes each here.
  EXPECT_EQ(wide_to_multibyte(u"\uD55C\uD55C", CP_GB18030), "\x83\x36\x84\x33\x83\x36\x84\x33");
}

TEST(ChineseCodePages, ConvertToGbkThroughUtf16) {
  EXPECT_EQ(convert_code_page("\xA4\xA4\xA4\xE5", CP_BIG5, CP_GBK), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(convert_code_page("\xE4\xB8\xAD", CP_UTF8, CP_GB18030), "\xD6\xD0");
}

struct Gb18030ToGbkCase {
  std::string gb18030;
  std::string gbk;
};

TEST(Gb18030ToGbk, KeepsWhatGbkHoldsAndConvertsTheRest) {
  const Gb18030ToGbkCase cases[] = {
      {"", ""},
      {"<a>\xB6\xBE\xD5\xBD</a>", "<a>\xB6\xBE\xD5\xBD</a>"},
      // A digit after a character is no four-byte sequence.
      {"\xB5\xDA"
       "1\xBC\xAF",
       "\xB5\xDA"
       "1\xBC\xAF"},
      // The euro sign has two bytes in GB18030 and one in GBK.
      {"\xA2\xE3"
       "5",
       "\x80"
       "5"},
      // Characters GBK lacks become "?", and the characters around them stay whole.
      {"\xB6\xBE\x83\x36\x84\x33\xD5\xBD", "\xB6\xBE?\xD5\xBD"},
      {"\x94\x39\xFC\x36!", "?!"},
      // A pair GBK reads as a private-use character is a real character in GB18030.
      {"\xA8\xBC", "?"},
      {"A\x81", "A?"},
  };
  for (const Gb18030ToGbkCase& c : cases) {
    EXPECT_EQ(gb18030_to_gbk(c.gb18030), c.gbk) << c.gb18030;
  }
}

// The text taken as it stands must be exactly what the conversion would have made of it.
TEST(Gb18030ToGbk, AgreesWithTheConversionOnAnyBytes) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> high(0x81, 0xFE);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = round % 7;
    for (int i = 0; i < length; ++i) {
      // Mostly pairs, as a page holds them, so that the pairs taken as they stand are many.
      if (round % 3 != 0) text.push_back(static_cast<char>(high(random)));
      text.push_back(static_cast<char>(byte(random)));
    }
    ASSERT_EQ(gb18030_to_gbk(text), convert_code_page(text, CP_GB18030, CP_GBK)) << text;
  }
}

// The one-pass read of a page that is its own GBK form must give what the two conversions give
// in turn, and must decline every page that is not. Pages this long read through the tables.
TEST(OwnGbkUnits, AreTheUnitsItsGbkReadsBackAsOrNone) {
  const std::string markup = std::string(4096, 'x') + "<td>\xB6\xBE\xD5\xBD</td>";
  struct Case {
    std::string text;
    bool own_gbk;
  };
  const Case cases[] = {
      {markup, true},
      {std::string(5000, 'a'), true},
      {markup + "\xA1\xA1\xFE\xFE", true},
      // A four-byte character, the euro sign, a pair GBK reads as a private-use character, a lead
      // byte at the end and a byte that leads nothing.
      {markup + "\x83\x36\x84\x33", false},
      {markup + "\xA2\xE3", false},
      {markup + "\xA8\xBC", false},
      {markup + "\xB6", false},
      {"\x80" + markup, false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<const std::u16string> units = own_gbk_units(c.text);
    EXPECT_EQ(units != nullptr, c.own_gbk) << c.text.substr(4096);
    if (!units) continue;
    EXPECT_TRUE(gb18030_to_gbk(c.text) == c.text) << c.text.substr(4096);
    EXPECT_EQ(*units, *multibyte_to_terminated_wide(c.text, CP_GBK));
  }
}

TEST(OwnGbkUnits, AgreeWithTheConversionsOnAnyBytes) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> high(0x81, 0xFE);
  const std::string long_enough(4096, '<');
  int read_in_one_pass = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = long_enough;
    for (int i = 0; i < round % 7; ++i) {
      if (round % 3 != 0) text.push_back(static_cast<char>(high(random)));
      text.push_back(static_cast<char>(byte(random)));
    }
    const std::shared_ptr<const std::u16string> units = own_gbk_units(text);
    if (!units) continue;
    ++read_in_one_pass;
    ASSERT_TRUE(gb18030_to_gbk(text) == text) << text.substr(4096);
    ASSERT_EQ(*units, *multibyte_to_terminated_wide(text, CP_GBK)) << text.substr(4096);
  }
  // Most pairs are GBK's own, so a good part of the rounds must have taken the one pass.
  EXPECT_GT(read_in_one_pass, 1000);
}

// A reader of an own-GBK page takes the GBK of a run of its units from the page's bytes at the
// same place, counting one byte for an ASCII unit and two for any other: every pair the one pass
// takes must read as one unit beyond ASCII that converts back to that pair.
TEST(OwnGbkUnits, EachPairTakenIsOneUnitBeyondAsciiThatConvertsBackToIt) {
  // A text this long makes the tables, and with them the one pass, serve texts of any length.
  ASSERT_NE(own_gbk_units(std::string(4096, '<')), nullptr);
  int pairs_taken = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0x30; trail <= 0xFF; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::shared_ptr<const std::u16string> units = own_gbk_units(pair);
      if (!units) continue;
      ++pairs_taken;
      ASSERT_EQ(units->size(), 2u) << lead << " " << trail;
      EXPECT_GE((*units)[0], 0x80) << lead << " " << trail;
      EXPECT_EQ(wide_to_multibyte(std::u16string_view(*units).substr(0, 1), CP_GBK), pair)
          << lead << " " << trail;
    }
  }
  // GBK's double-byte characters, nearly all of which GB18030 writes alike.
  EXPECT_GT(pairs_taken, 20000);
}

TEST(ChineseCodePages, AreNotKnownToTheSizedConversions) {
  char16_t wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_GB18030, 0, "\xB6\xBE", 2, wide, 8), 0);
  EXPECT_FALSE(is_chinese_code_page(CP_GBK));
}

}  // namespace
