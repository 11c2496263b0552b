/*
 * Small checks and formatting that the site and client settings share: whether a value is set, the
 * characters and port of an address, and a one-line refusal that quotes the bad value.
 */
#include "app/setting_checks.h"

#include <algorithm>

#include "text/ascii_case.h"

bool is_set(const std::optional<std::string>& value) {
  return value && !value->empty();
}

std::string lower_cased(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), fold_ascii<char>);
  return lowered;
}

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

bool is_port(std::string_view port) {
  // The length check comes before stoi, so stoi never sees more than five digits. "99999" parses
  // but fails the range, and so does "0".
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int number = std::stoi(std::string(port));
  return number >= 1 && number <= 65535;
}

std::string quoted(std::string_view value) {
  constexpr char hex[] = "0123456789abcdef";
  std::string text = "\"";
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      text += "\\x";
      text += hex[byte >> 4];
      text += hex[byte & 0xf];
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// A Setting {value "a b", source "S"} gives: S "a b": <expected>.
std::string refusal(const Setting& setting, std::string_view expected) {
  return setting.source + " " + quoted(setting.value) + ": " + std::string(expected);
}
