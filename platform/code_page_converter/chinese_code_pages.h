#pragma once
// The code pages 54936 (GB18030) and 950 (Big5), in which sites other than the described one
// serve their pages, built on ICU's converters "gb18030" and "windows-950-2000".
//
// They convert as whole texts only, through multibyte_to_wide, wide_to_multibyte and
// convert_code_page: as there, invalid input is replaced by U+FFFD and a character the target
// lacks becomes "?"; nothing fails. MultiByteToWideChar and WideCharToMultiByte know them not.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

constexpr unsigned CP_GB18030 = 54936;
constexpr unsigned CP_BIG5 = 950;

bool is_chinese_code_page(unsigned code_page);

// Converts all of `input` into `target`, which has room for `room` units; the number written, or
// nothing on failure. No text of these code pages makes more units than it has bytes.
std::optional<std::size_t> chinese_to_utf16(unsigned code_page, std::string_view input,
                                            char16_t* target, std::size_t room);
std::string utf16_to_chinese(unsigned code_page, std::u16string_view units);
