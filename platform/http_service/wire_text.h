#pragma once
// Text as the HTTP client service puts it on the wire: request targets, header lines and the
// lists its callers give. Pure routines, shared by the service's parts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

bool equal_ignoring_case(std::string_view a, std::string_view b);

// `text` without the wire's spaces at either end: space and tab, never the full-width space.
std::string_view wire_trimmed(std::string_view text);

// The non-empty pieces of `text` between any of `separators`.
std::vector<std::string_view> split_at_any(std::string_view text, std::string_view separators);

// Escapes, byte by byte, what HTTP does not allow raw in a request target; a "%" that does not
// start an escape is escaped itself. Everything else goes as given. Always starts with "/".
std::string escaped_target(std::string_view object_name);

// `text` up to its first line break: a header value with a line break in it would start a header
// of its own.
std::string single_line(std::string_view text);

// The name of a header line, trimmed; empty when the line has no colon.
std::string_view header_name(std::string_view line);

// The value, trimmed, of the first line of `header_block` ("\r\n" after each line) whose name is
// `name`, in any case; none when no line has that name.
std::optional<std::string_view> header_value(std::string_view header_block, std::string_view name);

// The header lines to hand to libcurl for a request: `fixed_lines` (given when the request was
// opened), then the lines of `header_text` ("\r\n" between lines), each spelled so that libcurl
// sends it as it is, then a line that keeps out each header libcurl would otherwise add on its own.
std::vector<std::string> header_lines_for_libcurl(const std::vector<std::string>& fixed_lines,
                                                  std::string_view header_text);
