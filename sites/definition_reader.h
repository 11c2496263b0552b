#pragma once
// Site definitions read from TOML files, checked whole: a definition is taken only when every
// key is known, every required key is there with a value of its kind, every address is http(s),
// every path template holds {keyword}, every encoding is known and every pattern compiles with
// the groups it needs. Otherwise one refusal line names the file, the line and the column, and
// the reason (the first problem in the file's order).
//
//   name = "..."                       required
//   addresses = ["http://...", ...]    required, at least one; http:// or https://
//   encoding = "auto"                  auto | utf-8 | gbk | gb18030 | big5; auto when absent
//   keyword_encoding = "utf-8"         utf-8 | gbk | gb18030 | big5; utf-8 when absent
//   decode_percent_escapes = false     false when absent
//   [search]                           required
//   first_page = "/s/{keyword}/1/"     optional; `page` with {page} = 1 when absent
//   page = "/s/{keyword}/{page}/"      required; starts with "/" or "?"
//   [results]                          required
//   pattern = '...'                    required; groups title and link, optionally size, date,
//                                      seeders, leechers and magnet, and no other names
//   ignore_case = false                false when absent
//   title = "as-written"               as-written | text
//   [magnet]                           start and end, or pattern with a group magnet; required
//                                      unless the results pattern has a magnet group

#include <optional>
#include <string>
#include <string_view>

#include "sites/site_definition.h"

struct DefinitionReading {
  std::optional<SiteDefinition> definition;
  // "FILE:LINE:COLUMN: reason", in UTF-8; empty when the definition was taken.
  std::string refusal;
};

// Files larger than this are refused unread: no definition comes near it.
constexpr std::size_t largest_definition_file = 64 * 1024;

// `toml`, the text of the file called `file_name`.
DefinitionReading read_definition(std::string_view toml, const std::string& file_name);

DefinitionReading read_definition_file(const std::string& path);
