#pragma once
// What the choice of the site and the choice of the download client both use to read a setting
// and to refuse it: the value with where it came from, the checks of an address's parts, and the
// refusal line that quotes the value. Plain values; no window, no Qt.

#include <optional>
#include <string>
#include <string_view>

// A value as the user gave it, and where: a refusal names both.
struct Setting {
  std::string value;
  std::string source;
};

// An empty value counts as not set.
bool is_set(const std::optional<std::string>& value);

std::string lower_cased(std::string_view text);

// A letter, a digit, "-", "_" or ".": what a host name or an IPv4 address is made of.
bool is_host_character(char c);

// Decimal digits naming 1 to 65535.
bool is_port(std::string_view port);

// The value between quotes, with what would break the line or the quotes escaped.
std::string quoted(std::string_view value);

// "<source> "<value>": <expected>".
std::string refusal(const Setting& setting, std::string_view expected);
