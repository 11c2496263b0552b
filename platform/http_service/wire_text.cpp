/*
 * Shapes text for the wire in both directions: request targets are percent-escaped, the caller's
 * header lines are rewritten into the forms libcurl reads, and response header blocks are searched
 * line by line by name, with letter case ignored. Splitting drops empty pieces, so stray
 * separators and blank lines cost nothing.
 */
#include "platform/http_service/wire_text.h"

#include <algorithm>
#include <cstring>

#include "text/ascii_case.h"
#include "text/spaces.h"

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, fold_ascii<char>, fold_ascii<char>);
}

std::vector<std::string_view> split_at_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The loop runs while start has not passed the end: for "a;b" it takes "a", moves to 2, takes
  // "b" and stops at 4. Empty pieces, such as the one in "a;;b", are skipped.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string_view wire_trimmed(std::string_view text) {
  return trimmed(text, "\t", FullWidthSpace::not_a_space);
}

namespace {

bool is_forbidden_in_target(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7f || std::strchr("\"#<>\\^`{|}", byte) != nullptr;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// libcurl reads a line "Name:" with nothing after the colon as "leave this header out"; a header
// that is sent with an empty value has to be given to it as "Name;".
std::string as_given_to_libcurl(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !wire_trimmed(line.substr(colon + 1)).empty()) {
    return std::string(line);
  }
  return std::string(line.substr(0, colon)) + ";";
}

}  // namespace

std::string escaped_target(std::string_view object_name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string target;
  for (std::size_t i = 0; i < object_name.size(); ++i) {
    auto byte = static_cast<unsigned char>(object_name[i]);
    // A "%" followed by two hex digits is kept as an escape already made; any other "%" is escaped
    // itself, so "%zz" goes out as "%25zz".
    bool lone_percent =
        byte == '%' && !(i + 2 < object_name.size() && is_hex_digit(object_name[i + 1]) &&
                         is_hex_digit(object_name[i + 2]));
    if (is_forbidden_in_target(byte) || lone_percent) {
      target += '%';
      target += hex[byte >> 4];
      target += hex[byte & 0x0f];
    } else {
      target += static_cast<char>(byte);
    }
  }
  // An empty name becomes "/", and "a b" becomes "/a%20b".
  if (target.empty() || target.front() != '/') target.insert(0, "/");
  return target;
}

std::string single_line(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of("\r\n")));
}

std::string_view header_name(std::string_view line) {
  std::size_t colon = line.find(':');
  // A line without a colon has an empty name, so it matches no header.
  return wire_trimmed(line.substr(0, colon == std::string_view::npos ? 0 : colon));
}

std::optional<std::string_view> header_value(std::string_view header_block, std::string_view name) {
  for (std::string_view line : split_at_any(header_block, "\r\n")) {
    // The first line of that name wins; its value is everything after the first colon, trimmed.
    if (equal_ignoring_case(header_name(line), name))
      return wire_trimmed(line.substr(line.find(':') + 1));
  }
  return std::nullopt;
}

std::vector<std::string> header_lines_for_libcurl(const std::vector<std::string>& fixed_lines,
                                                  std::string_view header_text) {
  std::vector<std::string> lines = fixed_lines;
  for (std::string_view line : split_at_any(header_text, "\r\n")) lines.emplace_back(line);
  std::vector<std::string> given;
  given.reserve(lines.size() + 3);
  for (const std::string& line : lines) given.push_back(as_given_to_libcurl(line));
  // libcurl adds these on its own unless a line of the same name is given; a line of the name
  // with nothing after its colon keeps it out.
  for (std::string_view own : {"Accept", "Content-Type", "Expect"}) {
    // The check runs on the lines before they are rewritten, so a caller's empty "Accept:" line,
    // given to libcurl as "Accept;", still counts as naming Accept.
    bool named = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return equal_ignoring_case(header_name(line), own);
    });
    if (!named) given.push_back(std::string(own) + ":");
  }
  return given;
}
