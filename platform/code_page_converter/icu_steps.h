#pragma once
// The converter's ICU steps: which code pages it knows, and whole conversions to and from UTF-16
// through ICU, which every faster way of converting falls back on for what it does not hold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

// Whether the converter knows `code_page`.
bool is_known(unsigned code_page);

// The code page whose conversions `code_page` shares: the ANSI code page is GBK.
unsigned table_of(unsigned code_page);

// No byte sequence makes more units than it has bytes; no unit makes more than three bytes, in
// UTF-8 or in GBK. Composing can lengthen the units: a mark that is never composed stands in its
// decomposed form (U+0F73 becomes U+0F71 U+0F72), at most three times as long.
constexpr std::size_t most_units_a_byte = 1;
constexpr std::size_t most_bytes_a_unit = 3;
constexpr std::size_t most_units_composed_from_a_unit = 3;

// Both run to the end of their input, substituting, into a target that the caller has made large
// enough for `input` of code page `table` (a table_of answer); they answer the number written, or
// nothing on failure.
std::optional<std::size_t> convert_to_utf16(unsigned table, std::string_view input,
                                            char16_t* target, std::size_t room);
std::optional<std::size_t> convert_from_utf16(unsigned table, std::u16string_view input,
                                              char* target, std::size_t room);

// Each base character followed by non-spacing marks is put in composed form; nothing else changes
// (full NFC would also rewrite singletons such as the CJK compatibility ideographs).
void compose_marks(std::u16string_view input, std::u16string& output);

// The thread's ICU converter called `icu_name`, reset, with "?" as its default character; null
// when ICU cannot open it. Opening a converter is costly, so each thread keeps one of each name it
// has used.
UConverter* thread_converter(std::string_view icu_name);

// The thread's converter for GBK.
UConverter* gbk_converter();

// Both convert all of `input` with `converter`, substituting, into `target`, which has room for
// `room`; they answer the number written, or nothing on failure.
std::optional<std::size_t> converter_to_utf16(UConverter* converter, std::string_view input,
                                              char16_t* target, std::size_t room);
std::optional<std::size_t> converter_from_utf16(UConverter* converter, std::u16string_view input,
                                                char* target, std::size_t room);
