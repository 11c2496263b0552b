/*
 * Converts between raw bytes and the forms the demo site's pages and requests use: percent escapes
 * both ways, character references for markup, and checks for page numbers and info hashes.
 */
#include "demo-site/page_text.h"

#include <algorithm>

// Example: 'b' and 'B' both give 11, while 'g' gives -1, which every caller treats as "not
// hexadecimal".
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

std::string percent_decode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test i + 2 < size means both digits are present: "%41" decodes to 'A', but a trailing
    // "%4" is copied byte by byte.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string percent_encode_byte(unsigned char byte) {
  static const char digits[] = "0123456789ABCDEF";
  // The high nibble picks the first digit and the low nibble the second, so byte 0xE6 gives "%E6".
  return {'%', digits[byte >> 4], digits[byte & 0x0F]};
}

std::string percent_encode_all(const std::string& text) {
  std::string encoded;
  for (unsigned char byte : text) encoded += percent_encode_byte(byte);
  return encoded;
}

std::string html_text(const std::string& text) {
  std::string escaped;
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Control bytes and DEL become decimal references, so a tab becomes "&#9;". Bytes from
        // 0x80 up pass through unchanged, which keeps multibyte text intact.
        if (c < 0x20 || c == 0x7F) {
          escaped += "&#" + std::to_string(c) + ";";
        } else {
          escaped += static_cast<char>(c);
        }
    }
  }
  return escaped;
}

std::optional<int> page_number(const std::string& text) {
  // Nine digits at most keep std::stoi within int, since 999999999 fits. Leading zeros are
  // allowed: "007" reads as 7.
  if (text.empty() || text.size() > 9) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(text);
}

bool is_info_hash(const std::string& text) {
  return text.size() == 40 &&
         std::all_of(text.begin(), text.end(), [](char c) { return hex_value(c) >= 0; });
}
