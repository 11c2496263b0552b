#pragma once
// The values behind the optional columns' texts, by which the columns sort: a size in bytes, a
// count as a number. Pages write them as people read them.

#include <cstdint>
#include <optional>

#include "text/types.h"

// The bytes a size such as "2.83 GB", "700 MB", "1.2GiB", "512 KB", "1,024.5 MB" or "900 B"
// stands for: a number with an optional decimal point and thousands commas, optional spaces, and
// a unit B, K, KB, KiB, M, MB, MiB, G, GB, GiB, T, TB or TiB in any case (a bare number counts
// bytes). Each step of a unit is 1024, as torrent sites count. Nothing for any other text.
std::optional<std::uint64_t> size_in_bytes(const Text& size);

// The number a count such as "12", " 1,024 " stands for; nothing for any other text.
std::optional<std::uint64_t> count_value(const Text& count);
