/*
 * Helpers that check shipped site definitions against the demo site: a definition file under
 * SHIPPED_SITES_DIR is parsed with toml++ into a ShippedDefinition, its page template is filled
 * with a keyword and page, its pattern is run with PCRE2 to yield each match's named groups, and
 * iconv converts text between encodings. Every helper reports failure through ADD_FAILURE and
 * returns an empty result, so a test records the problem and goes on rather than crashing.
 */
#include "tests/demo-site/shipped_definition.h"

#include <gtest/gtest.h>
#include <iconv.h>

// Must be defined before pcre2.h is included so that the plain pcre2_* names select the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <toml++/toml.h>

#include <memory>

std::optional<ShippedDefinition> shipped_definition(const std::string& file_name) {
  const std::string path = std::string(SHIPPED_SITES_DIR) + "/" + file_name;
  toml::table file;
  try {
    file = toml::parse_file(path);
  } catch (const toml::parse_error& error) {
    ADD_FAILURE() << path << ": " << error;
    return std::nullopt;
  }
  ShippedDefinition definition;
  // Addresses are optional; an element that is not a string becomes "".
  if (const toml::array* addresses = file["addresses"].as_array()) {
    for (const toml::node& address : *addresses) {
      definition.addresses.push_back(address.value_or(std::string()));
    }
  }
  // value<T> gives nullopt both for a missing key and for one of another type, and a missing table
  // gives an empty view instead of throwing, so all seven keys are checked at once.
  std::optional<std::string> encoding = file["encoding"].value<std::string>();
  std::optional<std::string> keyword_encoding = file["keyword_encoding"].value<std::string>();
  std::optional<bool> decode = file["decode_percent_escapes"].value<bool>();
  std::optional<std::string> page = file["search"]["page"].value<std::string>();
  std::optional<std::string> pattern = file["results"]["pattern"].value<std::string>();
  std::optional<bool> ignore_case = file["results"]["ignore_case"].value<bool>();
  std::optional<std::string> title = file["results"]["title"].value<std::string>();
  if (!encoding || !keyword_encoding || !decode || !page || !pattern || !ignore_case || !title) {
    ADD_FAILURE() << path << ": a key is missing";
    return std::nullopt;
  }
  definition.encoding = *encoding;
  definition.keyword_encoding = *keyword_encoding;
  definition.decode_percent_escapes = *decode;
  definition.page_template = *page;
  definition.pattern = *pattern;
  definition.ignore_case = *ignore_case;
  definition.title = *title;
  // The magnet keys are optional and stay nullopt when absent.
  definition.magnet_start = file["magnet"]["start"].value<std::string>();
  definition.magnet_end = file["magnet"]["end"].value<std::string>();
  return definition;
}

// Replaces every occurrence, keyword first and then page: "/s/{keyword}/{page}/" with "abc" and 2
// gives "/s/abc/2/".
std::string filled_template(const std::string& page_template, const std::string& keyword,
                            int page) {
  std::string filled = page_template;
  for (const auto& [placeholder, value] :
       {std::pair<std::string, std::string>{"{keyword}", keyword},
        {"{page}", std::to_string(page)}}) {
    for (std::size_t at; (at = filled.find(placeholder)) != std::string::npos;) {
      filled.replace(at, placeholder.size(), value);
    }
  }
  return filled;
}

namespace {

// Deleters so unique_ptr frees PCRE2 objects on every return path.
struct CodeRelease {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataRelease {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Each name-table entry holds the group number in its first two bytes, then the NUL-terminated
// name; the +2 skips to the name.
std::vector<std::string> group_names(const pcre2_code* code) {
  std::uint32_t count = 0;
  std::uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::string> names;
  for (std::uint32_t entry = 0; entry < count; ++entry) {
    names.emplace_back(reinterpret_cast<const char*>(table + entry * entry_size + 2));
  }
  return names;
}

}  // namespace

std::vector<NamedGroups> named_matches(const std::string& pattern, const std::string& subject,
                                       bool ignore_case) {
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  // Compiled with PCRE2_UTF, so pattern and subject must be valid UTF-8.
  std::unique_ptr<pcre2_code, CodeRelease> code(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
      PCRE2_UTF | (ignore_case ? PCRE2_CASELESS : 0), &error, &error_offset, nullptr));
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    ADD_FAILURE() << "the pattern does not compile at " << error_offset << ": "
                  << reinterpret_cast<const char*>(message);
    return {};
  }
  const std::vector<std::string> names = group_names(code.get());
  std::unique_ptr<pcre2_match_data, MatchDataRelease> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  std::vector<NamedGroups> matches;
  PCRE2_SIZE start = 0;
  // start may equal the subject's size so an empty match at the very end is found; a match error
  // or no match ends the loop.
  while (start <= subject.size() &&
         pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                     start, 0, match.get(), nullptr) > 0) {
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
    NamedGroups groups;
    for (const std::string& name : names) {
      int number =
          pcre2_substring_number_from_name(code.get(), reinterpret_cast<PCRE2_SPTR>(name.c_str()));
      PCRE2_SIZE begin = offsets[2 * number];
      // A named group that did not take part in the match is left out of the map rather than given
      // as "".
      if (begin != PCRE2_UNSET)
        groups[name] = subject.substr(begin, offsets[2 * number + 1] - begin);
    }
    matches.push_back(std::move(groups));
    // An empty match advances one byte, or the same spot would match again for ever: a match at
    // 5..5 makes the next search start at 6.
    start = offsets[1] > offsets[0] ? offsets[1] : offsets[1] + 1;
  }
  return matches;
}

std::string recoded(const std::string& text, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  // A copy, because iconv takes non-const input pointers and advances them.
  std::string input = text;
  // Four bytes a byte is enough between any two of these encodings.
  std::string output(input.size() * 4, '\0');
  char* in = input.data();
  char* out = output.data();
  std::size_t in_left = input.size();
  std::size_t out_left = output.size();
  std::size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  // On failure in_left says where conversion stopped, so the failure names that byte's offset.
  if (result == static_cast<std::size_t>(-1)) {
    ADD_FAILURE() << "not " << from << " or not to be written in " << to << " at byte "
                  << input.size() - in_left;
    return "";
  }
  // Trims the buffer to the bytes actually written.
  output.resize(output.size() - out_left);
  return output;
}
