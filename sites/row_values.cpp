#include "sites/row_values.h"

#include <cmath>
#include <string_view>

#include "text/ascii_case.h"
#include "text/spaces.h"

namespace {

// A cell's value between its spaces, tabs among them: the cell comes from a GBK page.
std::string_view cell_value(std::string_view text) {
  return trimmed(text, "\t");
}

// The digits of `text` from its start, with thousands commas between them, as a number;
// `length` is set to the characters read.
std::optional<double> leading_number(std::string_view text, std::size_t& length) {
  double whole = 0;
  std::size_t i = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      whole = whole * 10 + (text[i] - '0');
      any_digit = true;
    } else if (text[i] != ',' || !any_digit || i + 1 == text.size() || text[i + 1] < '0' ||
               text[i + 1] > '9') {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    std::size_t fraction_start = ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      whole += (text[i] - '0') * scale;
    }
    if (i == fraction_start) return std::nullopt;
  }
  length = i;
  return whole;
}

// How many steps of 1024 a unit stands for; nothing for a text that is no unit.
std::optional<int> unit_steps(std::string_view unit) {
  std::string lower;
  for (char c : unit) lower += fold_ascii(c);
  if (lower.empty() || lower == "b") return 0;
  static constexpr std::string_view prefixes = "kmgt";
  const std::size_t prefix = prefixes.find(lower[0]);
  if (prefix == std::string_view::npos) return std::nullopt;
  const std::string_view rest = std::string_view(lower).substr(1);
  if (rest.empty() || rest == "b" || rest == "ib") return static_cast<int>(prefix) + 1;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> size_in_bytes(const Text& size) {
  const std::string_view text = cell_value(size.c_str());
  std::size_t length = 0;
  const std::optional<double> number = leading_number(text, length);
  if (!number) return std::nullopt;
  const std::optional<int> steps = unit_steps(cell_value(text.substr(length)));
  if (!steps) return std::nullopt;
  const double bytes = std::round(*number * std::pow(1024.0, *steps));
  // Beyond what the bytes of any torrent come to, and beyond what 64 bits hold exactly.
  if (bytes >= 9e18) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::optional<std::uint64_t> count_value(const Text& count) {
  const std::string_view text = cell_value(count.c_str());
  std::size_t length = 0;
  const std::optional<double> number = leading_number(text, length);
  if (!number || length != text.size() || text.find('.') != std::string_view::npos ||
      *number >= 9e18) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(*number);
}
