#include "platform/code_page_converter/wide_char_conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::u16string to_wide(unsigned code_page, const std::string& bytes, int count) {
  char16_t buffer[64] = {};
  const int written = MultiByteToWideChar(code_page, 0, bytes.data(), count, buffer, 64);
  return std::u16string(buffer, static_cast<std::size_t>(written));
}

std::string to_multibyte(unsigned code_page, std::uint32_t flags, const std::u16string& units,
                         int count) {
  char buffer[64] = {};
  const int written = WideCharToMultiByte(code_page, flags, units.data(), count, buffer, 64);
  return std::string(buffer, static_cast<std::size_t>(written));
}

struct ToWideCase {
  unsigned code_page;
  std::string bytes;
  int count;
  std::u16string expected;
};

TEST(MultiByteToWideChar, MapsGbkAndUtf8AndReplacesInvalidInput) {
  const ToWideCase cases[] = {
      {CP_GBK, "\xB6\xBE\xD5\xBD", 4, u"\u6BD2\u6218"},
      {CP_ACP, "\xB6\xBE\xD5\xBD", 4, u"\u6BD2\u6218"},
      {CP_GBK, "\x80", 1, u"\u20AC"},
      {CP_UTF8, "\xE6\xAF\x92", 3, u"\u6BD2"},
      {CP_UTF8,
       "\xFF"
       "A",
       2,
       u"\uFFFD"
       "A"},
      {CP_UTF8,
       "\xE6\xAF"
       "A",
       3,
       u"\uFFFD"
       "A"},
      {CP_GBK, "A\x81", 2, u"A\uFFFD"},
      // -1 reads up to the NUL and converts it too; an explicit count converts NULs like others.
      {CP_GBK, std::string("AB\0C", 4), -1, std::u16string(u"AB\0", 3)},
      {CP_GBK, std::string("AB\0C", 4), 4, std::u16string(u"AB\0C", 4)},
  };
  for (const ToWideCase& c : cases) {
    EXPECT_EQ(to_wide(c.code_page, c.bytes, c.count), c.expected)
        << "code_page=" << c.code_page << " count=" << c.count;
  }
}

struct ToMultiByteCase {
  unsigned code_page;
  std::uint32_t flags;
  std::u16string units;
  int count;
  std::string expected;
};

TEST(WideCharToMultiByte, MapsGbkAndUtf8AndUsesTheDefaultCharacter) {
  const ToMultiByteCase cases[] = {
      {CP_GBK, 0, u"\u6BD2\u6218", 2, "\xB6\xBE\xD5\xBD"},
      {CP_ACP, 0, u"\u20AC", 1, "\x80"},
      {CP_UTF8, 0, u"\u6BD2", 1, "\xE6\xAF\x92"},
      {CP_GBK, 0,
       u"\uAC00"
       "A",
       2, "?A"},
      {CP_UTF8, 0, u"\xD800", 1, "\xEF\xBF\xBD"},
      {CP_GBK, WC_COMPOSITECHECK, u"e\u0301", 2, "\xA8\xA6"},
      {CP_GBK, 0, u"e\u0301", 2, "e?"},
      // The check composes only a base and its marks; the CJK compatibility ideograph U+F900
      // would turn into U+8C48 under full composition, and GBK has only the latter.
      {CP_GBK, WC_COMPOSITECHECK, u"\uF900", 1, "?"},
      {CP_GBK, 0, u"AB", -1, std::string("AB\0", 3)},
  };
  for (const ToMultiByteCase& c : cases) {
    EXPECT_EQ(to_multibyte(c.code_page, c.flags, c.units, c.count), c.expected)
        << "code_page=" << c.code_page << " flags=" << c.flags << " count=" << c.count;
  }
}

TEST(CodePageConverter, SizeQueryAnswersWhatTheConversionWrites) {
  const std::string gbk = "\xB6\xBE\xD5\xBD";
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, gbk.c_str(), -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, gbk.c_str(), 4, nullptr, 0), 2);
  char16_t units[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, gbk.c_str(), -1, units, 3), 3);
  EXPECT_EQ(std::u16string(units, 3), std::u16string(u"\u6BD2\u6218\0", 3));

  const std::u16string wide = u"\u6BD2\u6218";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0), 7);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, wide.c_str(), 2, nullptr, 0), 4);
  char bytes[7] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, bytes, 7), 7);
  EXPECT_EQ(std::string(bytes, 7), std::string("\xE6\xAF\x92\xE6\x88\x98\0", 7));
}

TEST(CodePageConverter, TooSmallAnOutputWritesWholeCharactersAndAnswersZero) {
  const std::string gbk = "\xB6\xBE\xD5\xBD";
  char16_t units[2] = {u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, gbk.c_str(), -1, units, 2), 0);
  EXPECT_EQ(std::u16string(units, 2), u"\u6BD2\u6218");

  // A surrogate pair is never split.
  const std::string emoji = "\xF0\x9F\x98\x80";
  char16_t one_unit[1] = {u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, emoji.c_str(), 4, one_unit, 1), 0);
  EXPECT_EQ(one_unit[0], u'x');

  // Nor is a two-byte GBK character or a three-byte UTF-8 one.
  const std::u16string wide = u"\u6BD2\u6218";
  char gbk_bytes[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, wide.c_str(), 2, gbk_bytes, 3), 0);
  EXPECT_EQ(std::string(gbk_bytes, 4), "\xB6\xBExx");
  char utf8_bytes[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), 2, utf8_bytes, 5), 0);
  EXPECT_EQ(std::string(utf8_bytes, 6), "\xE6\xAF\x92xxx");
}

TEST(CodePageConverter, RefusesWhatItCannotDo) {
  const std::string text = "A";
  char16_t unit = u'x';
  char byte = 'x';
  const std::u16string wide = u"A";
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text.c_str(), -1, &unit, 1), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, text.c_str(), 0, &unit, 1), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, nullptr, -1, &unit, 1), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, text.c_str(), -2, &unit, 1), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, wide.c_str(), -1, &byte, 1), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, wide.c_str(), 0, &byte, 1), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, nullptr, -1, &byte, 1), 0);
  EXPECT_EQ(unit, u'x');
  EXPECT_EQ(byte, 'x');
}

// Each thread remembers its last size query; a later conversion of different input, or of the
// same input in another code page, must not be answered from it.
TEST(CodePageConverter, ASizeQueryDoesNotLeakIntoTheNextConversion) {
  const std::string first = "\xB6\xBE";
  const std::string second = "\xD5\xBD";
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, first.c_str(), -1, nullptr, 0), 2);
  EXPECT_EQ(to_wide(CP_GBK, second, -1), std::u16string(u"\u6218\0", 2));
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, first.c_str(), -1, nullptr, 0), 2);
  EXPECT_EQ(to_wide(CP_UTF8, first, -1), std::u16string(u"\uFFFD\uFFFD\0", 3));

  const std::u16string accent = u"e\u0301";
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, WC_COMPOSITECHECK, accent.c_str(), 2, nullptr, 0), 2);
  EXPECT_EQ(to_multibyte(CP_GBK, 0, accent, 2), "e?");
}

int converted_unit_count(unsigned code_page, const std::string& bytes) {
  std::u16string units(bytes.size() + 1, u'\0');
  return MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()),
                             units.data(), static_cast<int>(units.size()));
}

// The GBK size query counts instead of converting; it must agree with the conversion on every
// byte pair (alone, and before a byte that could be a trail byte or not) and on random bytes.
TEST(CodePageConverter, GbkSizeQueryAgreesWithTheConversion) {
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      for (const std::string& tail : {std::string(), std::string("A"), std::string("\x81")}) {
        const std::string bytes =
            std::string{static_cast<char>(lead), static_cast<char>(trail)} + tail;
        const int query = MultiByteToWideChar(CP_GBK, 0, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0);
        ASSERT_EQ(query, converted_unit_count(CP_GBK, bytes)) << std::hex << lead << " " << trail;
      }
    }
  }
  std::minstd_rand random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes(1 + random() % (round < 2000 ? 24 : 300), '\0');
    for (char& byte : bytes)
      byte = static_cast<char>(random() % 3 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
    ASSERT_EQ(
        MultiByteToWideChar(CP_GBK, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0),
        converted_unit_count(CP_GBK, bytes));
  }
}

// The whole-text routines write what a size query and a conversion of the same text write.
std::u16string wide_by_size_query(unsigned code_page, const std::string& bytes) {
  const auto count = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(code_page, 0, bytes.data(), count, nullptr, 0);
  std::u16string units(static_cast<std::size_t>(size), u'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), count, units.data(), size);
  return units;
}

std::string multibyte_by_size_query(unsigned code_page, std::uint32_t flags,
                                    const std::u16string& units) {
  const auto count = static_cast<int>(units.size());
  const int size = WideCharToMultiByte(code_page, flags, units.data(), count, nullptr, 0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, flags, units.data(), count, bytes.data(), size);
  return bytes;
}

// The text repeated to the length from which the converter uses its tables.
template <typename Text>
Text tabled(const Text& text) {
  Text repeated = text;
  while (repeated.size() < shortest_tabled_text) repeated += text;
  return repeated;
}

TEST(CodePageConverter, WholeTextsConvertAsTheSizeQueryAndConversionDo) {
  const std::string byte_texts[] = {
      "plain ASCII",
      "\xB6\xBE\xD5\xBD BD1080P",        // GBK, or invalid UTF-8
      std::string("a\0b\x80\xFF", 5),    // NUL, the euro sign, a byte GBK lacks
      "\x81 \x81",                       // lead bytes before a space and at the end
      "\xE6\xAF\x92\xE6\x88\x98",        // UTF-8
      "\xE6\xAF \xF0\x9F\x98\x80 \xC3",  // cut short, beyond the basic plane, cut at the end
  };
  for (const std::string& bytes :
       {byte_texts[0], byte_texts[1], byte_texts[2], byte_texts[3], byte_texts[4], byte_texts[5],
        tabled(byte_texts[1] + "x"), tabled(byte_texts[2]), tabled(byte_texts[3]),
        tabled(byte_texts[4]), tabled(byte_texts[5])}) {
    for (unsigned code_page : {CP_GBK, CP_UTF8, CP_ACP}) {
      const std::u16string expected = wide_by_size_query(code_page, bytes);
      EXPECT_EQ(multibyte_to_wide(bytes, code_page), expected) << code_page << " " << bytes;
      for (unsigned target : {CP_GBK, CP_UTF8}) {
        EXPECT_EQ(convert_code_page(bytes, code_page, target),
                  multibyte_by_size_query(target, 0, expected))
            << code_page << " to " << target << " " << bytes;
      }
    }
  }
  const std::u16string unit_texts[] = {
      u"e\u0301 \u6BD2\u6218",                      // a mark that composes, GBK characters
      std::u16string(u"\xD800x\xDC00\0\u20AC", 5),  // lone surrogates, NUL, the euro sign
      u"\U0001F600\u00E9\u0300",                    // beyond the basic plane, a mark after é
      u"\u0F73\u0F73 \u0F73",                       // marks that composing lengthens
  };
  for (const std::u16string& units :
       {unit_texts[0], unit_texts[1], unit_texts[2], unit_texts[3], tabled(unit_texts[0]),
        tabled(unit_texts[1]), tabled(unit_texts[2]), tabled(unit_texts[3])}) {
    for (unsigned code_page : {CP_GBK, CP_UTF8}) {
      for (std::uint32_t flags : {0U, WC_COMPOSITECHECK}) {
        EXPECT_EQ(wide_to_multibyte(units, code_page, flags),
                  multibyte_by_size_query(code_page, flags, units))
            << code_page << " flags " << flags;
      }
    }
  }
  EXPECT_EQ(convert_code_page("\xB6\xBE\xD5\xBD", CP_GBK, CP_UTF8), "\xE6\xAF\x92\xE6\x88\x98");
  EXPECT_EQ(wide_to_multibyte(u"e\u0301", CP_GBK, WC_COMPOSITECHECK), "\xA8\xA6");
  // A mark that is never composed stands decomposed, longer than it came.
  EXPECT_EQ(wide_to_multibyte(u"a\u0F73", CP_UTF8, WC_COMPOSITECHECK), "a\xE0\xBD\xB1\xE0\xBD\xB2");
  EXPECT_TRUE(multibyte_to_wide("", CP_GBK).empty());
  EXPECT_TRUE(multibyte_to_wide("abc", 1252).empty());
  EXPECT_TRUE(wide_to_multibyte(u"abc", 1252).empty());
}

// Every GBK pair, every byte from 0x80 up alone and every unit of the basic plane, in texts long
// enough for the converter's tables, convert as the size query and conversion convert them.
TEST(CodePageConverter, TheTablesGiveWhatTheConverterGivesForEveryCharacter) {
  std::string pairs;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0x30; trail <= 0xFF; ++trail) {
      pairs += {static_cast<char>(lead), static_cast<char>(trail)};
    }
    pairs += {static_cast<char>(lead), ' ', 'a'};
  }
  ASSERT_GE(pairs.size(), shortest_tabled_text);
  EXPECT_EQ(multibyte_to_wide(pairs, CP_GBK), wide_by_size_query(CP_GBK, pairs));

  std::u16string units;
  for (char32_t unit = 1; unit <= 0xFFFF; ++unit) units.push_back(static_cast<char16_t>(unit));
  units += u"\U0001F600\xDBFF";
  EXPECT_EQ(wide_to_multibyte(units, CP_GBK), multibyte_by_size_query(CP_GBK, 0, units));
  const std::string utf8 = wide_to_multibyte(units, CP_UTF8);
  EXPECT_EQ(convert_code_page(utf8, CP_UTF8, CP_GBK),
            multibyte_by_size_query(CP_GBK, 0, wide_by_size_query(CP_UTF8, utf8)));
}

// A UTF-8 text made GBK comes with the units that GBK reads back as, whatever the text holds:
// short or long, with a character GBK lacks, beyond the basic plane, cut short, or empty.
TEST(CodePageConverter, ATextMadeGbkComesWithTheUnitsItsGbkReadsBackAs) {
  const std::string line = "<li>\xE6\xAF\x92\xE6\x88\x98 BD</li>\n";
  const std::string endings[] = {
      "",
      "\xC3\xA9",          // é, which GBK holds
      "\xC4\x80",          // a letter GBK lacks: "?" reads back as "?"
      "\xF0\x9F\x98\x80",  // beyond the basic plane
      "\xE6\xAF",          // cut short
  };
  for (const std::string& page : {line, tabled(line)}) {
    for (const std::string& ending : endings) {
      const GbkWithUnits converted = utf8_to_gbk_with_units(page + ending);
      EXPECT_EQ(converted.gbk, convert_code_page(page + ending, CP_UTF8, CP_GBK)) << ending;
      ASSERT_EQ(converted.gbk,
                multibyte_by_size_query(CP_GBK, 0, wide_by_size_query(CP_UTF8, page + ending)));
      ASSERT_NE(converted.units, nullptr);
      EXPECT_EQ(*converted.units, wide_by_size_query(CP_GBK, converted.gbk) + u'\0') << ending;
    }
  }
  const GbkWithUnits empty = utf8_to_gbk_with_units("");
  EXPECT_EQ(empty.gbk, "");
  ASSERT_NE(empty.units, nullptr);
  EXPECT_EQ(*empty.units, u"");
}

// Units handed over stay as they were while the thread converts further pages, short and long.
TEST(CodePageConverter, UnitsHandedOverStayAsTheyWereWhileFurtherPagesConvert) {
  const std::string first_page = tabled(std::string("<li>\xE6\xAF\x92\xE6\x88\x98 BD</li>\n"));
  const std::string second_page = tabled(std::string("<p>\xE6\xA0\x87\xE7\xAD\xBE HD</p>\n"));
  const GbkWithUnits first = utf8_to_gbk_with_units(first_page);
  const std::u16string first_wide = wide_by_size_query(CP_GBK, first.gbk) + u'\0';
  ASSERT_EQ(*first.units, first_wide);

  const GbkWithUnits second = utf8_to_gbk_with_units(second_page);
  convert_code_page(first_page + "\xC4\x80", CP_UTF8, CP_GBK);
  EXPECT_EQ(*first.units, first_wide);
  EXPECT_EQ(*second.units, wide_by_size_query(CP_GBK, second.gbk) + u'\0');

  // A page far longer than the one before it, whose units outgrow the room it left.
  std::string long_page;
  while (long_page.size() < 400'000) long_page += first_page + second_page;
  const GbkWithUnits long_converted = utf8_to_gbk_with_units(long_page);
  EXPECT_EQ(*long_converted.units, wide_by_size_query(CP_GBK, long_converted.gbk) + u'\0');
  EXPECT_EQ(*first.units, first_wide);
}

}  // namespace
