/*
 * Decides which charset a fetched page is read in and turns the page into the program's GBK text.
 * page_charset tries a fixed charset first, then the Content-Type charset, then a <meta> charset
 * in the first 1024 bytes. With none found it uses UTF-8, and it reads GBK as GB18030.
 * charset_content_type and charset_in_markup share the case-folding scan in find_lower and
 * charset_value, with names mapped by charset_named. page_text converts to GBK; decoded_page also
 * returns units when the conversion provides them.
 */
#include "sites/page_encoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/code_page_converter/gb18030_to_gbk.h"
#include "platform/code_page_converter/wide_char_conversion.h"
#include "text/ascii_case.h"
#include "text/code_pages.h"
#include "text/url_coding.h"

namespace {

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), fold_ascii<char>);
  return lower;
}

// Only the text side is folded, so `lower_needle` must already be in lower case. A `from` past the
// end is clamped, and the search then finds nothing.
std::size_t find_lower(std::string_view text, std::string_view lower_needle, std::size_t from) {
  const auto found = std::search(
      text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
      lower_needle.begin(), lower_needle.end(), [](char a, char b) { return fold_ascii(a) == b; });
  return found == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(found - text.begin());
}

// These are the characters an encoding name may contain; the value stops at the first other
// character, such as a closing quote, ';' or '>'.
bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

// The value after the first "charset" at or after `from` that is followed by "=": quoted or not,
// up to the first character that no encoding name holds.
std::optional<std::string_view> charset_value(std::string_view text, std::size_t from = 0) {
  for (std::size_t at = find_lower(text, "charset", from); at != std::string_view::npos;
       at = find_lower(text, "charset", at + 1)) {
    // 7 is the length of "charset".
    std::size_t i = at + 7;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '"' || text[i] == '\'')) {
      ++i;
    }
    std::size_t end = i;
    while (end < text.size() && is_name_character(text[end])) ++end;
    return text.substr(i, end - i);
  }
  return std::nullopt;
}

}  // namespace

int charset_code_page(Charset charset) {
  switch (charset) {
    case Charset::gbk:
      return gbk_code_page;
    case Charset::gb18030:
      return gb18030_code_page;
    case Charset::big5:
      return big5_code_page;
    case Charset::utf8:
      // UTF-8 breaks out of the switch to the final return, so every enumerator gets a code page.
      break;
  }
  return utf8_code_page;
}

std::optional<Charset> charset_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Charset>, 16> names{{
      {"utf-8", Charset::utf8},
      {"utf8", Charset::utf8},
      {"gbk", Charset::gbk},
      {"x-gbk", Charset::gbk},
      {"cp936", Charset::gbk},
      {"ms936", Charset::gbk},
      {"windows-936", Charset::gbk},
      {"gb2312", Charset::gbk},
      {"csgb2312", Charset::gbk},
      {"euc-cn", Charset::gbk},
      {"x-euc-cn", Charset::gbk},
      {"gb18030", Charset::gb18030},
      {"big5", Charset::big5},
      {"x-x-big5", Charset::big5},
      {"cp950", Charset::big5},
      {"csbig5", Charset::big5},
  }};
  // The table is all in lower case, so "GB2312" finds gbk. An unknown name such as "latin1" gives
  // nothing, and page_charset then moves on to its next source.
  const std::string lower = lower_case(name);
  for (const auto& [known, charset] : names) {
    if (lower == known) return charset;
  }
  return std::nullopt;
}

std::optional<Charset> charset_in_content_type(std::string_view content_type) {
  const std::optional<std::string_view> value = charset_value(content_type);
  return value ? charset_named(*value) : std::nullopt;
}

std::optional<Charset> charset_in_markup(std::string_view page) {
  constexpr std::size_t declaring_part = 1024;
  const std::string_view head = page.substr(0, declaring_part);
  // Every <meta tag is tried in turn, and one naming an unknown charset does not end the search.
  // Because "charset" is searched anywhere in the tag, both <meta charset=gbk> and http-equiv tags
  // with content="text/html; charset=gbk" are found. A tag cut off by the 1024-byte limit is
  // scanned up to the end of the head.
  for (std::size_t meta = find_lower(head, "<meta", 0); meta != std::string_view::npos;
       meta = find_lower(head, "<meta", meta + 1)) {
    const std::size_t tag_end = head.find('>', meta);
    const std::string_view tag = head.substr(
        meta, tag_end == std::string_view::npos ? std::string_view::npos : tag_end - meta);
    if (const std::optional<std::string_view> value = charset_value(tag)) {
      if (const std::optional<Charset> charset = charset_named(*value)) return charset;
    }
  }
  return std::nullopt;
}

Charset page_charset(std::string_view content_type, std::string_view page,
                     std::optional<Charset> fixed) {
  std::optional<Charset> charset = fixed;
  if (!charset) charset = charset_in_content_type(content_type);
  if (!charset) charset = charset_in_markup(page);
  if (!charset) return Charset::utf8;
  return *charset == Charset::gbk ? Charset::gb18030 : *charset;
}

Text page_text(const Text& page, Charset charset, bool decode_percent_escapes) {
  if (charset == Charset::utf8) {
    return decode_percent_escapes ? url_decode(page, true) : utf8_to_gbk(page);
  }
  // For other charsets, escapes are decoded before conversion, so escaped bytes are read in the
  // page's own charset.
  return multibyte_to_gbk(decode_percent_escapes ? url_decode(page) : page,
                          charset_code_page(charset));
}

DecodedPage decoded_page(const Text& page, Charset charset, bool decode_percent_escapes) {
  if (charset == Charset::gb18030 && !decode_percent_escapes) {
    // Nearly every GBK page is its own GBK form, and reading it for its units finds that out.
    // Such a page is ASCII and pairs that convert back to themselves, so its bytes follow its
    // units.
    const std::string_view text(page.c_str());
    // When own_gbk_units returns null, the page falls through to the general conversion below.
    if (std::shared_ptr<const std::u16string> units = own_gbk_units(text)) {
      return {Text(text), std::move(units), true};
    }
  }
  // Charsets other than UTF-8 return no units; a UTF-8 page with escapes is handled entirely by
  // url_decode_page.
  if (charset != Charset::utf8) return {page_text(page, charset, decode_percent_escapes), nullptr};
  if (decode_percent_escapes) return url_decode_page(page);
  GbkWithUnits converted = utf8_to_gbk_with_units(std::string_view(page.c_str()));
  return {std::move(converted.gbk), std::move(converted.units)};
}
