#pragma once
// The numbers and flags that the converter's calls take, and the length from which whole texts
// convert through the GBK tables (wide_char_conversion.h).

#include <cstddef>
#include <cstdint>

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_GBK = 936;
constexpr unsigned CP_UTF8 = 65001;

// Composes a base character and the non-spacing marks after it into one precomposed character
// where such a character exists.
constexpr std::uint32_t WC_COMPOSITECHECK = 0x200;

constexpr std::size_t shortest_tabled_text = 4096;
