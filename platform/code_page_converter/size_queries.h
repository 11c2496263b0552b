#pragma once
// The platform's calls, which either answer the size a conversion needs (an output size of 0) or
// convert into the caller's output and answer 0 when it does not fit, after writing the whole
// characters that do. A size query is followed by the same conversion into an output of the
// answered size, so each thread remembers its last size query and what it took to answer it.

#include <cstdint>
#include <string_view>

// From code page `table` (a table_of answer) to UTF-16, with MultiByteToWideChar's answers.
int wide_by_size_query(unsigned table, std::uint32_t flags, std::string_view input, char16_t* wide,
                       int wide_size);

// From UTF-16 to code page `table`, with WideCharToMultiByte's answers; the caller has checked that
// the most the conversion can write is countable in an int.
int multibyte_by_size_query(unsigned table, std::uint32_t flags, std::u16string_view input,
                            char* multi_byte, int multi_byte_size);
