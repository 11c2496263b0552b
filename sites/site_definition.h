#pragma once
// What the tool knows of a site: where it is, what its pages are written in, how a result page's
// address is made, how hits are cut out of a result page and how the magnet link is reached.
// A definition is a plain value; the built-in one is the described site's, and others are read
// from files (definition_reader.h), which check them whole, so every definition in hand is usable.

#include <optional>
#include <vector>

#include "regex/named_pattern.h"
#include "sites/page_encoding.h"
#include "text/types.h"

// How a hit's title is taken from its group: as the markup has it, or as the text a browser
// shows (markup removed, character references read, spaces run together).
enum class TitleMode { as_written, text };

// The row pattern's group names, beyond the required "title" and "link". Each one a definition's
// pattern has becomes a column, in this order.
inline constexpr const char* optional_group_names[] = {"size", "date", "seeders", "leechers",
                                                       "magnet"};

struct MagnetMarkers {
  Text start;
  Text end;
};

struct SiteDefinition {
  Text name;  // GBK, as the window shows it
  // Each "http://" or "https://", a host, maybe a port and a path prefix, without a trailing "/";
  // the first one first, the next on a connection failure. The built-in definition has none:
  // its address is the site the user chose.
  std::vector<Text> addresses;
  // What pages are read in; nothing for "as the page declares, else UTF-8".
  std::optional<Charset> encoding;
  Charset keyword_encoding = Charset::utf8;
  bool decode_percent_escapes = false;
  // Paths after the address, with "{keyword}" and "{page}" in them.
  std::optional<Text> first_page_path;
  Text page_path;
  NamedPattern results;  // with the groups "title" and "link"
  bool ignore_case = false;
  TitleMode title = TitleMode::as_written;
  // The detail page's link: between two markers, or the "magnet" group of a pattern. Neither
  // when the results pattern has a "magnet" group of its own.
  std::optional<MagnetMarkers> magnet_markers;
  std::optional<NamedPattern> magnet_pattern;
};

// The described site: "/s/{keyword}/{page}/", one pattern whose first group is the link and whose
// second is the title, matched ignoring case, pages whose escapes are decoded whole, and the link
// between two markers of the detail page.
const SiteDefinition& built_in_definition();

// The page as the definition reads it: in the encoding it fixes, else in the one the page
// declares (in its Content-Type header `content_type` or its markup), else in UTF-8; with its
// escapes decoded first when the definition says so.
Text definition_page_text(const SiteDefinition& definition, const Text& page,
                          const Text& content_type);
