/*
 * Reads a site definition from TOML text and checks all of it, collecting problems instead of
 * stopping at the first one. read_definition_file reads at most one byte past the size limit and
 * passes the text to read_definition. read_definition refuses text that is too large, text that
 * shielded() reports a place for, or TOML that does not parse; otherwise read_checked walks the
 * top level, [search], [results] and then [magnet]. Each helper records a problem with its line
 * and column in a shared Problems list and returns nothing for a bad value, so the walk continues.
 * The problem earliest in the file becomes the one refusal line.
 */
#include "sites/definition_reader.h"

// With exceptions off, toml::parse returns a parse_result that is tested with ! and carries
// error() instead of throwing; both defines must come before the include to take effect.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <utility>
#include <variant>
#include <vector>

#include "sites/shielded_characters.h"
#include "text/code_pages.h"

namespace {

// Line and column are 1-based; read_definition reports only the problem with the smallest (line,
// column) pair.
struct Problem {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::string reason;
};

using Problems = std::vector<Problem>;

void refuse(Problems& problems, const toml::source_region& place, std::string reason) {
  // The whole document, and a table made by a dotted key, have no place of their own.
  problems.push_back({std::max<std::uint32_t>(place.begin.line, 1),
                      std::max<std::uint32_t>(place.begin.column, 1), std::move(reason)});
}

std::string in_quotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A top-level key has an empty group and keeps its bare name: ("", "name") gives "name", and
// ("search", "page") gives "search.page".
std::string full_name(std::string_view group, std::string_view key) {
  return group.empty() ? std::string(key) : std::string(group) + "." + std::string(key);
}

// Each key not in `known` gets its own problem at the key's place. The match is made against the
// key as parsed, while the message shows it through unshielded(). Values of known keys are checked
// by the callers.
void refuse_unknown_keys(const toml::table& table, std::string_view group,
                         std::initializer_list<std::string_view> known, Problems& problems) {
  for (const auto& [key, value] : table) {
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      refuse(problems, key.source(),
             "unknown key " + in_quotes(full_name(group, unshielded(key.str()))));
    }
  }
}

// A group's table; nothing, with a problem when it is required or not a table, otherwise.
const toml::table* group_table(const toml::table& root, std::string_view group, bool required,
                               Problems& problems) {
  // A missing group has no place of its own, so it is reported at the root table's place.
  const toml::node* node = root.get(group);
  if (node == nullptr) {
    if (required) refuse(problems, root.source(), "missing group [" + std::string(group) + "]");
    return nullptr;
  }
  // A plain key such as search = "x" is refused here instead of being taken as a group.
  if (!node->is_table()) {
    refuse(problems, node->source(),
           in_quotes(group) + " must be a group ([" + std::string(group) + "])");
    return nullptr;
  }
  return node->as_table();
}

// A table together with the name that messages use for it; the empty name makes full_name give
// bare key names.
struct Group {
  const toml::table* table;
  std::string_view name;  // empty for the top level
};

// An absent key is a problem only when `required`, but a value of the wrong type is always a
// problem. Callers get nullopt in both cases and rely on Problems to tell them apart. The string
// is returned through unshielded().
std::optional<std::string> string_value(const Group& group, std::string_view key, bool required,
                                        Problems& problems) {
  const toml::node* node = group.table->get(key);
  if (node == nullptr) {
    if (required) {
      refuse(problems, group.table->source(),
             "missing key " + in_quotes(full_name(group.name, key)));
    }
    return std::nullopt;
  }
  if (!node->is_string()) {
    refuse(problems, node->source(), in_quotes(full_name(group.name, key)) + " must be a string");
    return std::nullopt;
  }
  return unshielded(node->as_string()->get());
}

// Absence is never a problem here; callers supply the default with value_or.
std::optional<bool> bool_value(const Group& group, std::string_view key, Problems& problems) {
  const toml::node* node = group.table->get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_boolean()) {
    refuse(problems, node->source(),
           in_quotes(full_name(group.name, key)) + " must be true or false");
    return std::nullopt;
  }
  return node->as_boolean()->get();
}

// The key must be present: each caller calls this only after reading a value for the key, so get()
// does not return null.
const toml::source_region& place_of(const Group& group, std::string_view key) {
  return group.table->get(key)->source();
}

bool is_http_address(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme) && address.size() > scheme.size() &&
        address[scheme.size()] != '/') {
      return true;
    }
  }
  return false;
}

std::vector<Text> addresses_value(const Group& top, Problems& problems) {
  const toml::node* node = top.table->get("addresses");
  if (node == nullptr) {
    refuse(problems, top.table->source(), "missing key \"addresses\"");
    return {};
  }
  const toml::array* array = node->as_array();
  // An empty array gets its own reason before the type check. Anything that is not an array, or an
  // array holding any non-string, gets the general reason.
  if (array != nullptr && array->empty()) {
    refuse(problems, node->source(), "\"addresses\" holds no address");
    return {};
  }
  if (array == nullptr || !array->is_homogeneous(toml::node_type::string)) {
    refuse(problems, node->source(), "\"addresses\" must be an array of strings");
    return {};
  }
  std::vector<Text> addresses;
  for (const toml::node& element : *array) {
    std::string address = unshielded(element.as_string()->get());
    // A bad address is still added. Any problem discards the whole definition, so only the message
    // matters.
    if (!is_http_address(address)) {
      refuse(
          problems, element.source(),
          "address " + in_quotes(address) + " is not an http:// or https:// address with a host");
    }
    while (address.ends_with('/')) address.pop_back();
    addresses.push_back(std::move(address));
  }
  return addresses;
}

// An encoding key's value: `auto_allowed` lets "auto" through as nothing.
std::optional<Charset> encoding_value(const Group& top, std::string_view key, bool auto_allowed,
                                      Problems& problems) {
  // An absent key gives nothing, and so does "auto" where it is allowed. Names are compared as
  // written, so "UTF-8" is refused here even though charset_named accepts any case.
  const std::optional<std::string> name = string_value(top, key, false, problems);
  if (!name || (auto_allowed && *name == "auto")) return std::nullopt;
  // Only the four canonical names are accepted, not the aliases that charset_named knows.
  static constexpr std::pair<std::string_view, Charset> names[] = {{"utf-8", Charset::utf8},
                                                                   {"gbk", Charset::gbk},
                                                                   {"gb18030", Charset::gb18030},
                                                                   {"big5", Charset::big5}};
  for (const auto& [known, charset] : names) {
    if (*name == known) return charset;
  }
  // The list offers "auto" only where it is allowed. For example, keyword_encoding = "latin1"
  // gives: unknown encoding "latin1" for "keyword_encoding" (utf-8, gbk, gb18030 or big5).
  refuse(problems, place_of(top, key),
         "unknown encoding " + in_quotes(*name) + " for " + in_quotes(key) + " (" +
             (auto_allowed ? "auto, " : "") + "utf-8, gbk, gb18030 or big5)");
  return std::nullopt;
}

// The GBK form of a text that is matched against pages, which are read into GBK: a character GBK
// lacks could never match, and would silently turn into "?".
std::optional<Text> gbk_value(const Group& group, std::string_view key, const std::string& utf8,
                              Problems& problems) {
  // The round trip must give back the same UTF-8; a character that GBK cannot hold comes back
  // changed, and the value is refused.
  Text gbk = utf8_to_gbk(utf8);
  if (gbk_to_utf8(gbk) != utf8) {
    refuse(problems, place_of(group, key),
           in_quotes(full_name(group.name, key)) + " holds a character that GBK lacks");
    return std::nullopt;
  }
  return gbk;
}

std::optional<Text> path_value(const Group& search, std::string_view key, bool required,
                               Problems& problems) {
  const std::optional<std::string> path = string_value(search, key, required, problems);
  if (!path) return std::nullopt;
  const std::string name = in_quotes(full_name(search.name, key));
  // The three checks run in order and only the first that fails is reported: "s/{keyword}" fails
  // the start check even though it holds a placeholder.
  if (!path->starts_with('/') && !path->starts_with('?')) {
    refuse(problems, place_of(search, key), name + " must start with \"/\" or \"?\"");
  } else if (path->find("{keyword}") == std::string::npos) {
    refuse(problems, place_of(search, key), name + " has no {keyword}");
  } else {
    // Any other placeholder is a typo of one of the two.
    std::string rest = *path;
    // Every occurrence of both placeholders is removed. Any brace left over is a misspelt
    // placeholder: "/s/{keyword}/{pag}/" leaves "/s//{pag}/" and is refused.
    for (std::string_view placeholder : {"{keyword}", "{page}"}) {
      for (std::size_t at = rest.find(placeholder); at != std::string::npos;
           at = rest.find(placeholder)) {
        rest.erase(at, placeholder.size());
      }
    }
    if (rest.find_first_of("{}") != std::string::npos) {
      refuse(problems, place_of(search, key),
             name + " has a brace that is not part of {keyword} or {page}");
    }
  }
  // The path is returned in GBK even after a problem has been recorded; the problem alone keeps
  // the definition from being taken.
  return utf8_to_gbk(*path);
}

// A pattern's value with its groups' numbers; `required_names` must be among its names, and
// every name must be one of `known_names`.
std::optional<NamedPattern> pattern_value(const Group& group, std::string_view key,
                                          std::initializer_list<std::string_view> required_names,
                                          std::initializer_list<std::string_view> known_names,
                                          Problems& problems) {
  // The checks run in order: present string, GBK form, compilation, group names, then required
  // names. Each one returns at its first failure, so one key gives at most one problem.
  const std::optional<std::string> written = string_value(group, key, true, problems);
  if (!written) return std::nullopt;
  const std::optional<Text> gbk = gbk_value(group, key, *written, problems);
  if (!gbk) return std::nullopt;
  const std::string name = in_quotes(full_name(group.name, key));
  // The pattern is compiled from its GBK form, so the reported offset counts GBK bytes, not the
  // UTF-8 characters written in the file.
  std::variant<NamedPattern, PatternRefusal> read = read_named_pattern(*gbk);
  if (const auto* refusal = std::get_if<PatternRefusal>(&read)) {
    refuse(problems, place_of(group, key),
           name + " does not compile at offset " + std::to_string(refusal->offset) + ": " +
               gbk_to_utf8(refusal->message));
    return std::nullopt;
  }
  NamedPattern& pattern = std::get<NamedPattern>(read);
  // Only the first group with an unknown name is reported, and the message lists all the allowed
  // names.
  const auto unknown =
      std::find_if(pattern.groups.begin(), pattern.groups.end(), [&](const NamedGroup& named) {
        return std::find(known_names.begin(), known_names.end(), named.name) == known_names.end();
      });
  if (unknown != pattern.groups.end()) {
    std::string names;
    for (std::string_view known : known_names) {
      if (!names.empty()) names += ", ";
      names += known;
    }
    refuse(problems, place_of(group, key),
           name + " has a group named " + in_quotes(gbk_to_utf8(unknown->name)) +
               "; the names are " + names);
    return std::nullopt;
  }
  for (std::string_view required : required_names) {
    // A group number of 0 is taken to mean that the pattern has no group of that name.
    if (group_number(pattern, Text(required)) == 0) {
      refuse(problems, place_of(group, key),
             name + " has no group named " + std::string(required) + ": (?<" +
                 std::string(required) + ">...)");
      return std::nullopt;
    }
  }
  return std::move(pattern);
}

// A marker is required, must not be empty, and must be writable in GBK.
std::optional<Text> marker_value(const Group& magnet, std::string_view key, Problems& problems) {
  const std::optional<std::string> marker = string_value(magnet, key, true, problems);
  if (!marker) return std::nullopt;
  if (marker->empty()) {
    refuse(problems, place_of(magnet, key), in_quotes(full_name(magnet.name, key)) + " is empty");
    return std::nullopt;
  }
  return gbk_value(magnet, key, *marker, problems);
}

// Decides how the magnet link is found. The [results] pattern must already be stored in
// definition.results, which is why read_checked calls this only after reading that pattern. A
// magnet group in the row pattern makes [magnet] optional. Otherwise [magnet] must give either a
// start and end pair or a pattern, but not both.
void read_magnet(const toml::table& root, SiteDefinition& definition, Problems& problems) {
  const bool row_has_magnet = group_number(definition.results, "magnet") != 0;
  const toml::table* table = group_table(root, "magnet", false, problems);
  if (table == nullptr) {
    // When "magnet" exists but is not a table, group_table has already refused it, so no second
    // problem is added.
    if (!row_has_magnet && root.get("magnet") == nullptr) {
      refuse(problems, root.source(),
             "no way to the magnet link: a [magnet] group with start and end or with a pattern, "
             "or a group named magnet in \"results.pattern\"");
    }
    return;
  }
  const Group magnet{table, "magnet"};
  refuse_unknown_keys(*table, "magnet", {"start", "end", "pattern"}, problems);
  const bool has_markers = table->contains("start") || table->contains("end");
  if (has_markers && table->contains("pattern")) {
    refuse(problems, table->source(), "[magnet] has both markers and a pattern; keep one");
    return;
  }
  if (table->contains("pattern")) {
    definition.magnet_pattern = pattern_value(magnet, "pattern", {"magnet"}, {"magnet"}, problems);
    return;
  }
  // An empty [magnet] is accepted when the rows carry the magnet link themselves.
  if (!has_markers && row_has_magnet) return;
  if (!has_markers) {
    refuse(problems, table->source(), "[magnet] needs start and end, or a pattern");
    return;
  }
  // Both markers are read as required, so a lone start reports "missing key magnet.end". Markers
  // are stored only when both are good.
  std::optional<Text> start = marker_value(magnet, "start", problems);
  std::optional<Text> end = marker_value(magnet, "end", problems);
  if (start && end) definition.magnet_markers = MagnetMarkers{std::move(*start), std::move(*end)};
}

// Returns the definition even when problems were recorded; read_definition discards it then. The
// order of the checks does not decide which problem is reported, because the earliest place in the
// file wins.
SiteDefinition read_checked(const toml::table& root, Problems& problems) {
  SiteDefinition definition;
  const Group top{&root, ""};
  refuse_unknown_keys(root, "",
                      {"name", "addresses", "encoding", "keyword_encoding",
                       "decode_percent_escapes", "search", "results", "magnet"},
                      problems);
  definition.name = utf8_to_gbk(string_value(top, "name", true, problems).value_or(""));
  definition.addresses = addresses_value(top, problems);
  // Both "auto" and an absent key leave the encoding empty. keyword_encoding, in contrast, falls
  // back to UTF-8.
  definition.encoding = encoding_value(top, "encoding", true, problems);
  definition.keyword_encoding =
      encoding_value(top, "keyword_encoding", false, problems).value_or(Charset::utf8);
  definition.decode_percent_escapes =
      bool_value(top, "decode_percent_escapes", problems).value_or(false);

  if (const toml::table* table = group_table(root, "search", true, problems)) {
    const Group search{table, "search"};
    refuse_unknown_keys(*table, "search", {"first_page", "page"}, problems);
    definition.first_page_path = path_value(search, "first_page", false, problems);
    // If the page path is bad, it is left as an empty Text; the recorded problem keeps the
    // definition from being used.
    definition.page_path = path_value(search, "page", true, problems).value_or(Text());
  }

  if (const toml::table* table = group_table(root, "results", true, problems)) {
    const Group results{table, "results"};
    refuse_unknown_keys(*table, "results", {"pattern", "ignore_case", "title"}, problems);
    std::optional<NamedPattern> pattern =
        pattern_value(results, "pattern", {"title", "link"},
                      {"title", "link", "size", "date", "seeders", "leechers", "magnet"}, problems);
    if (pattern) definition.results = std::move(*pattern);
    definition.ignore_case = bool_value(results, "ignore_case", problems).value_or(false);
    // Only "text" changes definition.title; "as-written" keeps the value that SiteDefinition
    // starts with.
    if (const std::optional<std::string> title = string_value(results, "title", false, problems)) {
      if (*title == "text") {
        definition.title = TitleMode::text;
      } else if (*title != "as-written") {
        refuse(problems, place_of(results, "title"),
               "unknown title mode " + in_quotes(*title) + " (as-written or text)");
      }
    }
    // Without a usable pattern it is not known whether the rows hold the magnet link.
    if (pattern) read_magnet(root, definition, problems);
  }
  return definition;
}

// A refusal is one line: the control characters a value or the library's message may hold are
// written as escapes.
std::string one_line(std::string_view reason) {
  std::string line;
  for (char c : reason) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      line += '?';
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

DefinitionReading read_definition(std::string_view toml, const std::string& file_name) {
  Problems problems;
  std::optional<SiteDefinition> definition;
  // The size check runs first, so text that is too large is neither shielded nor parsed; a size
  // problem has no place and is reported at 1:1.
  if (toml.size() > largest_definition_file) {
    refuse(problems, {},
           "the file is larger than " + std::to_string(largest_definition_file / 1024) + " KiB");
  } else if (const ShieldedText shielded_toml = shielded(toml); shielded_toml.stand_in_place) {
    const auto [line, column] = *shielded_toml.stand_in_place;
    problems.push_back({static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column),
                        "a private-use character from U+F0000 on; no definition needs one"});
  } else if (toml::parse_result parsed = toml::parse(shielded_toml.text, file_name); !parsed) {
    refuse(problems, parsed.error().source(), unshielded(parsed.error().description()));
  } else {
    definition = read_checked(parsed.table(), problems);
  }
  // A definition is taken only when not one problem was recorded.
  if (problems.empty()) return {std::move(definition), ""};
  // min_element returns the first of equal elements, so two problems at the same place report the
  // one recorded first.
  const Problem& first =
      *std::min_element(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
      });
  return {std::nullopt, file_name + ":" + std::to_string(first.line) + ":" +
                            std::to_string(first.column) + ": " + one_line(first.reason)};
}

DefinitionReading read_definition_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {std::nullopt, path + ":1:1: cannot be read"};
  std::string toml;
  // Reading one byte past the limit is enough to tell a file that is too large; read_definition
  // then refuses it by its size without the rest being read.
  toml.resize(largest_definition_file + 1);
  file.read(toml.data(), static_cast<std::streamsize>(toml.size()));
  // A short file sets eof and fail, but gcount still gives the bytes read. Only bad() counts as a
  // read error, reported at 1:1 in the same FILE:LINE:COLUMN form.
  toml.resize(static_cast<std::size_t>(file.gcount()));
  if (file.bad()) return {std::nullopt, path + ":1:1: cannot be read"};
  return read_definition(toml, path);
}
