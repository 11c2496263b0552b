#include "search/magnet_link.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/threads/program_end.h"
#include "sites/site_definition.h"
#include "text/ascii_case.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"
#include "text/text_search.h"
#include "text/url_coding.h"

namespace {

// The built-in definition's markers around the link, matched byte for byte in the page's UTF-8.
struct Utf8Markers {
  Text start;
  Text end;
};

const Utf8Markers& utf8_markers() {
  static const Utf8Markers& markers = never_destroyed<const Utf8Markers>(
      Utf8Markers{gbk_to_utf8(built_in_definition().magnet_markers->start),
                  gbk_to_utf8(built_in_definition().magnet_markers->end)});
  return markers;
}

// A page ends at its first NUL, as every Text does.
std::string_view link_between_markers(const Text& page) {
  const std::string_view magnet_start_marker = utf8_markers().start;
  const std::string_view magnet_end_marker = utf8_markers().end;
  const std::string_view text(page.c_str());
  const std::size_t start = text.find(magnet_start_marker);
  if (start == std::string_view::npos) return {};
  const std::size_t link_start = start + magnet_start_marker.size();
  const std::size_t end = text.find(magnet_end_marker, link_start);
  if (end == std::string_view::npos) return {};
  return text.substr(link_start, end - link_start);
}

void append_utf8(std::string& text, char32_t character) {
  auto byte = [&](std::uint32_t value) { text += static_cast<char>(value); };
  if (character < 0x80) {
    byte(character);
  } else if (character < 0x800) {
    byte(0xC0 | (character >> 6));
    byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    byte(0xE0 | (character >> 12));
    byte(0x80 | ((character >> 6) & 0x3F));
    byte(0x80 | (character & 0x3F));
  } else {
    byte(0xF0 | (character >> 18));
    byte(0x80 | ((character >> 12) & 0x3F));
    byte(0x80 | ((character >> 6) & 0x3F));
    byte(0x80 | (character & 0x3F));
  }
}

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

int hexadecimal_value(char c) {
  if (is_decimal_digit(c)) return c - '0';
  c = fold_ascii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "#38", "#x26": the character a numeric reference names, when it names one a page may hold.
std::optional<char32_t> numeric_reference(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  name.remove_prefix(1);
  const bool hexadecimal = fold_ascii(name[0]) == 'x';
  if (hexadecimal) name.remove_prefix(1);
  if (name.empty() || name.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : name) {
    const int digit = hexadecimal ? hexadecimal_value(c) : (is_decimal_digit(c) ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value == 0 || value > 0x10FFFF || surrogate) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<char32_t> named_reference(std::string_view name) {
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  return std::nullopt;
}

// The markup's character references read; one that is not understood stays as written, as does
// an ampersand that opens none.
std::string with_references_read(std::string_view markup) {
  constexpr std::size_t longest_reference = 12;
  std::string text;
  text.reserve(markup.size());
  std::size_t at = 0;
  while (at < markup.size()) {
    const std::size_t ampersand = markup.find('&', at);
    text += markup.substr(at, ampersand - at);
    if (ampersand == std::string_view::npos) break;
    const std::size_t semicolon = markup.find(';', ampersand);
    std::optional<char32_t> character;
    if (semicolon != std::string_view::npos && semicolon - ampersand <= longest_reference) {
      const std::string_view name = markup.substr(ampersand + 1, semicolon - ampersand - 1);
      character = name.starts_with('#') ? numeric_reference(name) : named_reference(name);
    }
    if (character) {
      append_utf8(text, *character);
      at = semicolon + 1;
    } else {
      text += '&';
      at = ampersand + 1;
    }
  }
  return text;
}

bool is_wholly_escaped(std::string_view link) {
  constexpr std::string_view escaped_scheme = "magnet%3a";
  if (link.size() < escaped_scheme.size()) return false;
  for (std::size_t i = 0; i < escaped_scheme.size(); ++i) {
    if (fold_ascii(link[i]) != escaped_scheme[i]) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at the start of `text`; 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t smallest = 0;
  char32_t character = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    smallest = 0x80;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    smallest = 0x800;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    smallest = 0x10000;
    character = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    character = (character << 6) | (next & 0x3F);
  }
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (character < smallest || character > 0x10FFFF || surrogate) return 0;
  return length;
}

void append_escaped(Text& text, std::string_view bytes) {
  for (char byte : bytes) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(byte));
    text += escape;
  }
}

// GBK where GBK holds the character; the percent escapes of its UTF-8 bytes where it does not,
// and of a byte that begins no UTF-8 character.
Text gbk_keeping_every_character(std::string_view utf8) {
  Text gbk;
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      gbk += utf8[at++];
      continue;
    }
    const std::size_t length = utf8_sequence_length(utf8.substr(at));
    if (length == 0) {
      append_escaped(gbk, utf8.substr(at, 1));
      ++at;
      continue;
    }
    const Text character(utf8.substr(at, length));
    const Text converted = utf8_to_gbk(character);
    if (!converted.empty() && gbk_to_utf8(converted) == character) {
      gbk += converted;
    } else {
      append_escaped(gbk, character);
    }
    at += length;
  }
  return gbk;
}

}  // namespace

Text magnet_link_in_page(const Text& utf8_page) {
  std::string link = with_references_read(link_between_markers(utf8_page));
  if (is_wholly_escaped(link)) link = url_decode(link);
  return gbk_keeping_every_character(link);
}

bool may_open_link(const Text& link) {
  return find_text(link, "magnet:?"_gbk, 1, true) == 1;
}
