#pragma once
// Text routines that both of the demo site's layouts write their pages and read their requests
// with: percent escapes, character references, page numbers and info hashes. Byte strings in,
// byte strings out; no encoding is assumed beyond ASCII.

#include <optional>
#include <string>

// The value of a hexadecimal digit, -1 for any other character.
int hex_value(char digit);

// Every escape of two hexadecimal digits becomes its byte; a '%' that is not followed by two
// hexadecimal digits stands for itself.
std::string percent_decode(const std::string& text);

// "%XX" with uppercase digits.
std::string percent_encode_byte(unsigned char byte);

// Every byte as an escape, letters and digits included.
std::string percent_encode_all(const std::string& text);

// Markup characters and control characters become character references.
std::string html_text(const std::string& text);

// A page number of at most nine decimal digits; nothing for anything else.
std::optional<int> page_number(const std::string& text);

// Forty hexadecimal digits, in either case.
bool is_info_hash(const std::string& text);
