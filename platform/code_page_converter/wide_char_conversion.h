#pragma once
// The code page converter: MultiByteToWideChar and WideCharToMultiByte for the code pages
// 936 (GBK), 65001 (UTF-8) and 0 (the ANSI code page, which is GBK here), built on ICU.
//
// As on the platform: a count of -1 reads up to and including the terminating NUL (or zero unit)
// and converts it too; an output size of 0 asks only for the size the output needs; invalid input
// is replaced, never refused; a character the target lacks becomes its default character ("?" for
// GBK). When the output does not fit, the call writes the whole characters that fit and answers 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page_converter/code_page_numbers.h"

// Answers the number of UTF-16 units written, or needed when wide_size is 0; 0 on failure.
int MultiByteToWideChar(unsigned code_page, std::uint32_t flags, const char* multi_byte,
                        int multi_byte_count, char16_t* wide, int wide_size);

// Answers the number of bytes written, or needed when multi_byte_size is 0; 0 on failure.
int WideCharToMultiByte(unsigned code_page, std::uint32_t flags, const char16_t* wide,
                        int wide_count, char* multi_byte, int multi_byte_size);

// Whole texts, for callers that want all of a text converted: the same conversions as above (the
// same tables, substitutes and default characters, every unit and byte converted, NUL included),
// done in one pass, without a size query; these also know GB18030 and Big5 (see
// chinese_code_pages.h). Empty for an empty text, an unknown code page or a text
// longer than the functions above can count. Texts to or from GBK of this length, and once such a
// text has made the tables texts of any length, convert through tables of the converter's answers
// for each character instead of a call of the converter for each text (from
// shortest_tabled_text on).

std::u16string multibyte_to_wide(std::string_view text, unsigned code_page);
// The same into `wide`, which has room for a unit per byte of `text`; answers the units written.
std::size_t multibyte_to_wide(std::string_view text, unsigned code_page, char16_t* wide);
// The same followed by one zero unit (empty, without it, where the above is empty), for a reader
// that shares the units rather than copying them.
std::shared_ptr<const std::u16string> multibyte_to_terminated_wide(std::string_view text,
                                                                   unsigned code_page);
std::string wide_to_multibyte(std::u16string_view units, unsigned code_page,
                              std::uint32_t flags = 0);
// The same into `bytes`, whose room is used again: a caller that converts many short texts in
// turn, a listing's groups for instance, does not allocate for each.
void wide_to_multibyte(std::u16string_view units, unsigned code_page, std::string& bytes,
                       std::uint32_t flags = 0);
// From one code page to another through UTF-16, as the two conversions above in turn.
std::string convert_code_page(std::string_view text, unsigned from_code_page,
                              unsigned to_code_page);

// A UTF-8 text in GBK, as convert_code_page makes it, and the units that GBK reads back as, as
// multibyte_to_terminated_wide makes them: a page for the regular-expression engine needs both,
// and where every character of the GBK reads back as the character it came from, as in nearly
// every page, the units are those the conversion decoded on its way.
struct GbkWithUnits {
  std::string gbk;
  std::shared_ptr<const std::u16string> units;
};
GbkWithUnits utf8_to_gbk_with_units(std::string_view text);
