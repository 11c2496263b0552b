/*
 * Runs trimmed over a table of cases, one parameterized test each: the text, the extra single-byte
 * characters counted as spaces besides the ASCII space, which full-width space counts, and what
 * should be left. The cases show trimming going by whole characters, so the trail byte of a
 * two-byte character never counts as half of a space.
 */
#include "text/spaces.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct TrimCase {
  const char* name;
  std::string_view text;
  // Characters counted as spaces besides the ASCII space; tab, CR and LF count only when listed
  // here.
  std::string_view other_spaces;
  FullWidthSpace full_width;
  std::string_view expected;
};

class Trimming : public testing::TestWithParam<TrimCase> {};

TEST_P(Trimming, KeepsWhatLiesBetweenTheOuterSpaces) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(trimmed(c.text, c.other_spaces, c.full_width), c.expected);
}

constexpr auto gbk = FullWidthSpace::gbk;
constexpr auto utf8 = FullWidthSpace::utf8;
// With this choice only the ASCII space and the listed characters count; full-width space bytes
// stay.
constexpr auto ascii_only = FullWidthSpace::not_a_space;

// The last argument names each test by its case's name field, so names must stay unique and fit a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Spaces, Trimming,
    testing::Values(
        TrimCase{"AsciiSpacesAtBothEnds", "  a b  ", "", gbk, "a b"},
        TrimCase{"GbkFullWidthSpaces", "\xA1\xA1 x\xA1\xA1", "", gbk, "x"},
        TrimCase{"OnlySpaces", " \xA1\xA1 ", "", gbk, ""}, TrimCase{"Empty", "", "\t", gbk, ""},
        TrimCase{"TabsAreNoSpacesUnlessNamed", "\ta\r\n", "", gbk, "\ta\r\n"},
        TrimCase{"NamedSpaces", "\r\n\ta b\t \r\n", "\t\r\n", gbk, "a b"},
        // B0 A1 is one character: its trail byte and the A1 after it are no full-width space.
        TrimCase{"TrailByteIsNoHalfOfASpace", "x\xB0\xA1\xA1", "", gbk, "x\xB0\xA1\xA1"},
        TrimCase{"SpaceAfterATwoByteCharacter", "\xB0\xA1\xA1\xA1 ", "", gbk, "\xB0\xA1"},
        TrimCase{"LoneLeadByteAtTheEnd", " x\xB0", "", gbk, "x\xB0"},
        TrimCase{"Utf8FullWidthSpaces", "\xE3\x80\x80\tkey\xE3\x80\x80 ", "\t", utf8, "key"},
        TrimCase{"Utf8CharacterBeforeTheSpace", "\xE4\xB8\xAD\xE3\x80\x80", "", utf8,
                 "\xE4\xB8\xAD"},
        TrimCase{"GbkSpaceIsNoUtf8Space", "\xA1\xA1x", "", utf8, "\xA1\xA1x"},
        TrimCase{"AsciiOnlyKeepsFullWidthBytes", "\t\xA1\xA1v \t", "\t", ascii_only, "\xA1\xA1v"}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

}  // namespace
