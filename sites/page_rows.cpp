#include "sites/page_rows.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "regex/regex_object.h"
#include "sites/absolute_link.h"
#include "sites/utf8_character.h"
#include "text/code_pages.h"
#include "text/text_between.h"

namespace {

// The group numbers of the optional groups the pattern has, in the order of
// optional_group_names.
std::vector<int> optional_group_numbers(const NamedPattern& pattern) {
  std::vector<int> numbers;
  for (const char* name : optional_group_names) {
    if (const int number = group_number(pattern, name)) numbers.push_back(number);
  }
  return numbers;
}

// The character a numeric reference's digits stand for; nothing for digits that name none.
std::optional<char32_t> numbered_character(std::string_view digits, int base) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t value = 0;
  for (char digit : digits) {
    int d = -1;
    if (digit >= '0' && digit <= '9') d = digit - '0';
    if (base == 16 && digit >= 'a' && digit <= 'f') d = digit - 'a' + 10;
    if (base == 16 && digit >= 'A' && digit <= 'F') d = digit - 'A' + 10;
    if (d < 0) return std::nullopt;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(d);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

// The GBK text a character reference stands for (the name or number between "&" and ";"); not
// one for a name not known here, which then stays as written.
std::optional<Text> referenced_text(std::string_view reference) {
  static constexpr std::pair<std::string_view, std::string_view> names[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
  };
  for (const auto& [name, text] : names) {
    if (reference == name) return Text(text);
  }
  if (!reference.starts_with('#')) return std::nullopt;
  const bool hexadecimal = reference.size() > 1 && (reference[1] == 'x' || reference[1] == 'X');
  const std::optional<char32_t> character =
      numbered_character(reference.substr(hexadecimal ? 2 : 1), hexadecimal ? 16 : 10);
  if (!character) return std::nullopt;
  Text utf8;
  append_utf8(utf8, *character);
  return utf8_to_gbk(utf8);
}

bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f';
}

void append_collapsing_spaces(Text& text, char byte) {
  if (is_space(byte)) {
    if (!text.empty() && text.back() != ' ') text += ' ';
  } else {
    text += byte;
  }
}

void append_collapsing_spaces(Text& text, std::string_view piece) {
  for (char byte : piece) append_collapsing_spaces(text, byte);
}

}  // namespace

Text markup_text(const Text& markup) {
  const std::string_view rest(markup.c_str());
  Text text;
  // Nearly all of a title is text, and a reference is never shorter than what it stands for.
  text.reserve(rest.size());
  std::size_t i = 0;
  while (i < rest.size()) {
    const char byte = rest[i];
    if (byte == '<') {
      const std::size_t tag_end = rest.find('>', i);
      if (tag_end == std::string_view::npos) break;
      i = tag_end + 1;
      continue;
    }
    if (byte == '&') {
      const std::size_t end = rest.find(';', i);
      if (end != std::string_view::npos && end - i <= 10) {
        if (const std::optional<Text> referenced =
                referenced_text(rest.substr(i + 1, end - i - 1))) {
          append_collapsing_spaces(text, *referenced);
          i = end + 1;
          continue;
        }
      }
    }
    // No GBK trail byte is "<", "&" or a space, so the text goes on byte by byte.
    append_collapsing_spaces(text, byte);
    ++i;
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<SiteRow> rows_in_page(const SiteDefinition& definition, const Text& page,
                                  const Text& page_address) {
  return rows_in_page(definition, DecodedPage{page, nullptr}, page_address);
}

std::vector<SiteRow> rows_in_page(const SiteDefinition& definition, const DecodedPage& page,
                                  const Text& page_address) {
  const int title_group = group_number(definition.results, "title");
  const int link_group = group_number(definition.results, "link");
  const std::vector<int> optional = optional_group_numbers(definition.results);
  // The title, the link, then the optional groups: what is read of every match.
  std::vector<int> groups{title_group, link_group};
  groups.insert(groups.end(), optional.begin(), optional.end());
  std::vector<Text> texts(groups.size());
  RegexObject matches;
  matches.create(definition.results.pattern, page, !definition.ignore_case);
  const int count = matches.match_count();
  std::vector<SiteRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int match = 1; match <= count; ++match) {
    matches.submatch_texts(match, groups, texts, page);
    SiteRow row;
    row.title = definition.title == TitleMode::text ? markup_text(texts[0]) : std::move(texts[0]);
    row.link = page_address.empty() ? std::move(texts[1]) : absolute_link(page_address, texts[1]);
    row.fields.assign(std::make_move_iterator(texts.begin() + 2),
                      std::make_move_iterator(texts.end()));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Text> optional_columns(const SiteDefinition& definition) {
  std::vector<Text> columns;
  for (const char* name : optional_group_names) {
    if (group_number(definition.results, name) != 0) columns.emplace_back(name);
  }
  return columns;
}

Text row_field(const SiteDefinition& definition, const SiteRow& row, const Text& name) {
  const std::vector<Text> columns = optional_columns(definition);
  const auto column = std::find(columns.begin(), columns.end(), name);
  if (column == columns.end()) return Text();
  const auto index = static_cast<std::size_t>(column - columns.begin());
  return index < row.fields.size() ? row.fields[index] : Text();
}

Text detail_page_magnet(const SiteDefinition& definition, const Text& page) {
  if (definition.magnet_markers) {
    return text_between(page, definition.magnet_markers->start, definition.magnet_markers->end);
  }
  if (!definition.magnet_pattern) return Text();
  RegexObject matches;
  matches.create(definition.magnet_pattern->pattern, page, !definition.ignore_case, true, false);
  if (matches.match_count() == 0) return Text();
  return matches.submatch_text(1, group_number(*definition.magnet_pattern, "magnet"));
}
