#pragma once
// The site definitions the package installs, read from the source tree with the TOML library the
// tool reads them with, and their patterns run with PCRE2, the tool's engine: so that the demo
// site's tests notice when a shipped definition and the layout it is for drift apart.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ShippedDefinition {
  std::vector<std::string> addresses;
  std::string encoding;
  std::string keyword_encoding;
  bool decode_percent_escapes = false;
  std::string page_template;
  std::string pattern;
  bool ignore_case = false;
  std::string title;
  std::optional<std::string> magnet_start;
  std::optional<std::string> magnet_end;
};

// The definition packaging/sites/`file_name`; a failed test, and nothing, when it cannot be read
// or lacks one of the keys above that it must have.
std::optional<ShippedDefinition> shipped_definition(const std::string& file_name);

// The page template with {keyword} and {page} replaced.
std::string filled_template(const std::string& page_template, const std::string& keyword, int page);

// Every match of `pattern` in `subject` (both UTF-8), each as its named groups' texts; a failed
// test, and no match, when the pattern does not compile.
using NamedGroups = std::map<std::string, std::string>;
std::vector<NamedGroups> named_matches(const std::string& pattern, const std::string& subject,
                                       bool ignore_case);

// `text` from the encoding `from` into `to`, as iconv names them ("UTF-8", "GBK"); a failed
// test, and nothing, when it does not convert.
std::string recoded(const std::string& text, const char* from, const char* to);
