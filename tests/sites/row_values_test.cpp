/*
 * Table-driven checks of size_in_bytes and count_value: each text is parsed and compared with the
 * expected number, or with none where the text must be refused, and the text is streamed into the
 * failure message so a failing case names itself.
 */
#include "sites/row_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ValueCase {
  std::string text;
  std::optional<std::uint64_t> value;
};

TEST(SizeInBytes, ReadsTheSizesPagesWrite) {
  // Units count in 1024s and a fraction comes out as a whole byte: 2.83 × 1073741824 =
  // 3038689361.92 gives 3038689362, while 9999999999 TB is too big for 64 bits.
  const ValueCase cases[] = {
      {"2.83 GB", 3038689362},
      {"700 MB", 734003200},
      {"1.2GiB", 1288490189},
      {"512 kb", 524288},
      {"1,024.5 MB", 1074266112},
      {" 900 B ", 900},
      {"\t\xA1\xA1"
       "700 MB\xA1\xA1",
       734003200},  // tabs and GBK full-width spaces around it
      {"3T", 3298534883328},
      {"42", 42},
      {"0.5 K", 512},
      {"", std::nullopt},
      {"GB", std::nullopt},
      {"2.83 XB", std::nullopt},
      {"2. GB", std::nullopt},
      {",5 MB", std::nullopt},
      {"9999999999 TB", std::nullopt},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(size_in_bytes(c.text), c.value) << c.text;
  }
  // What the column's sort depends on.
  EXPECT_GT(size_in_bytes("2.83 GB"), size_in_bytes("700 MB"));
}

TEST(CountValue, ReadsWholeCounts) {
  const ValueCase cases[] = {
      {"12", 12},           {" 1,024 ", 1024},     {"0", 0},
      {"", std::nullopt},   {"1.5", std::nullopt}, {"12 peers", std::nullopt},
      {"-3", std::nullopt},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(count_value(c.text), c.value) << c.text;
  }
}

}  // namespace
