/*
 * Reads an INI-style settings file into a map from "group/name" keys to optional values, with no
 * toolkit. read_settings_file loads the whole file, drops a UTF-8 byte order mark and walks it
 * line by line. A header decoded by name_read sets the group prefix. A key line reads its value
 * with value_items straight from the full text, because a quoted or continued value may run past
 * its line, and value_text turns the items into one string or none. settings_value and
 * settings_keys only read the resulting map.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "text/ascii_case.h"
#include "text/spaces.h"

namespace {

// One-byte spaces besides the ASCII space that the file's lines are trimmed of.
constexpr std::string_view other_spaces = "\t\v\f\r";

std::string_view trimmed_name(std::string_view text) {
  return trimmed(text, other_spaces, FullWidthSpace::utf8);
}

bool is_line_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\v' || byte == '\f';
}

bool is_line_end(char byte) {
  return byte == '\n' || byte == '\r';
}

// Writes a code point as 1 to 4 UTF-8 bytes; U+00E9 becomes 0xC3 0xA9. A value of 0x110000 or more
// appends nothing.
void append_utf8(std::string& text, unsigned long code_point) {
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x110000) {
    text += static_cast<char>(0xF0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// value starts at base, so a byte that is not a digit ends up as -1. A digit too large for the
// base also gives -1: '8' in base 8 is -1, while 'F' in base 16 is 15.
int digit_value(char byte, int base) {
  int value = base;
  if (byte >= '0' && byte <= '9') value = byte - '0';
  if (fold_ascii(byte) >= 'a' && fold_ascii(byte) <= 'f') value = fold_ascii(byte) - 'a' + 10;
  return value < base ? value : -1;
}

// A group's or a key's name: "%XX" is the byte XX and "%UXXXX" the character U+XXXX; in a key,
// "\" stands for "/".
std::string name_read(std::string_view written, bool is_key) {
  std::string name;
  for (std::size_t at = 0; at < written.size(); ++at) {
    const char byte = written[at];
    if (byte == '%') {
      // "%U" takes four hex digits and a plain "%" takes two. If the digits are missing or not
      // hex, the "%" is kept as a plain byte and decoding resumes with the next byte. For example,
      // "%41" gives "A" and "%U00E9" gives the two UTF-8 bytes of é.
      const bool wide = at + 1 < written.size() && written[at + 1] == 'U';
      const std::size_t digits = wide ? 4 : 2;
      const std::size_t first = at + (wide ? 2 : 1);
      unsigned long code = 0;
      bool read = first + digits <= written.size();
      for (std::size_t digit = 0; read && digit < digits; ++digit) {
        const int value = digit_value(written[first + digit], 16);
        read = value >= 0;
        code = code * 16 + static_cast<unsigned long>(value);
      }
      if (read) {
        if (wide) {
          append_utf8(name, code);
        } else {
          name += static_cast<char>(code);
        }
        // Leaves `at` on the last digit so that the loop's ++at steps past it.
        at = first + digits - 1;
        continue;
      }
    }
    // Only keys turn a backslash into "/"; a group name keeps the backslash.
    name += is_key && byte == '\\' ? '/' : byte;
  }
  return name;
}

// "[General]", in any letter case, stands for no group.
bool names_no_group(std::string_view name) {
  constexpr std::string_view general = "general";
  return name.size() == general.size() &&
         std::equal(name.begin(), name.end(), general.begin(),
                    [](char letter, char lower) { return fold_ascii(letter) == lower; });
}

// Reads a value from `at`, just after its "=", to the end of its line (or of the lines it goes on
// in); `at` is left at that end. Answers the value's items: more than one when it is a list.
std::vector<std::string> value_items(std::string_view text, std::size_t& at) {
  std::vector<std::string> items;
  std::string item;
  // How much of `item` stays when it ends: unquoted spaces at its end go.
  std::size_t kept = 0;
  bool quoted = false;
  const auto skip_spaces = [&] {
    while (at < text.size() && is_line_space(text[at])) ++at;
  };
  const auto end_item = [&] {
    item.resize(kept);
    items.push_back(std::move(item));
    item.clear();
    kept = 0;
  };
  // Spaces right after "=" are not part of the value.
  skip_spaces();
  while (at < text.size()) {
    const char byte = text[at];
    // Inside quotes, a line break becomes part of the item and reading goes on.
    if (!quoted && is_line_end(byte)) break;
    // The rest of the line is a comment. `at` is left at the line end so that the caller resumes
    // there.
    if (!quoted && byte == ';') {
      while (at < text.size() && !is_line_end(text[at])) ++at;
      break;
    }
    if (byte == '"') {
      quoted = !quoted;
      ++at;
      // Spaces after a closing quote are skipped, so `"a b" c` reads as "a bc".
      if (!quoted) skip_spaces();
      continue;
    }
    // `a, b ,c` gives the items "a", "b" and "c": the spaces after a comma are skipped, and those
    // before it are cut by `kept`.
    if (!quoted && byte == ',') {
      end_item();
      ++at;
      skip_spaces();
      continue;
    }
    if (byte != '\\') {
      item += byte;
      // An unquoted space is appended but not counted in `kept`. It survives only if a later byte
      // raises `kept`, so inner spaces stay and trailing ones are cut.
      if (quoted || !is_line_space(byte)) kept = item.size();
      ++at;
      continue;
    }
    // A backslash: a line that goes on in the next, or an escape.
    ++at;
    // A backslash as the last byte of the file adds nothing.
    if (at == text.size()) break;
    const char escaped = text[at++];
    if (is_line_end(escaped)) {
      // CR LF counts as one line end. The lines are joined with nothing in between.
      if (escaped == '\r' && at < text.size() && text[at] == '\n') ++at;
      continue;
    }
    // Pairs of an escape letter at an even index and its byte after it, so "\n" finds 'n' at 6 and
    // appends the newline at 7. The even-index test keeps a byte that matches only a replacement
    // from counting. An escape not in the table and not numeric adds nothing.
    static constexpr std::string_view escapes = "a\ab\bf\fn\nr\rt\tv\v''\"\"??\\\\";
    std::size_t found = escapes.find(escaped);
    if (found != std::string_view::npos && found % 2 == 0) {
      item += escapes[found + 1];
    } else if (escaped == 'x' || digit_value(escaped, 8) >= 0) {
      const int base = escaped == 'x' ? 16 : 8;
      // For octal, the escaped byte is itself the first digit, so the reading steps back onto it.
      // There is no limit on the number of digits. The code is appended as UTF-8, so "\101" gives
      // "A" and "\xe9" gives the two bytes of U+00E9.
      if (base == 8) --at;
      unsigned long code = 0;
      while (at < text.size() && digit_value(text[at], base) >= 0) {
        code = code * static_cast<unsigned long>(base) +
               static_cast<unsigned long>(digit_value(text[at++], base));
      }
      append_utf8(item, code);
    }
    // Escaped bytes always count toward `kept`, even when they are spaces.
    kept = item.size();
  }
  // The last item is always pushed, so `items` is never empty; value_text relies on that when it
  // reads front().
  end_item();
  return items;
}

// The value as the settings are asked for it; none for a value of a kind that is not text.
std::optional<std::string> value_text(const std::vector<std::string>& items) {
  // `a,b` gives "a, b". A list is returned without any "@" handling.
  if (items.size() > 1) {
    std::string joined = items.front();
    for (std::size_t index = 1; index < items.size(); ++index) joined += ", " + items[index];
    return joined;
  }
  const std::string& value = items.front();
  // "@@x" gives "@x" and "@ByteArray(abc)" gives "abc", where 11 is the length of "@ByteArray(".
  // Any other value starting with "@" gives none.
  if (value.starts_with("@@")) return value.substr(1);
  if (value.starts_with("@ByteArray(") && value.ends_with(')')) {
    return value.substr(11, value.size() - 12);
  }
  if (value.starts_with("@")) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SettingsValues> read_settings_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // No readable file gives none, which differs from a file with no keys (an empty map).
  if (!file) return std::nullopt;
  const std::string contents{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
  std::string_view text = contents;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  SettingsValues settings;
  std::string group;
  for (std::size_t at = 0; at < text.size();) {
    // Lines end at either CR or LF. The LF of a CR LF pair starts an empty line, which has no "="
    // and is passed over.
    std::size_t line_end = text.find_first_of("\r\n", at);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = trimmed_name(text.substr(at, line_end - at));
    const std::size_t equals = line.find('=');
    if (line.starts_with('[')) {
      // Takes the text up to the first "]". Without one, npos - 1 as the length takes the rest of
      // the line.
      const std::string_view written = line.substr(1, line.find(']') - 1);
      const std::string name = name_read(trimmed_name(written), false);
      // The trailing "/" makes later keys "group/name". "[]" gives the group "/", whose keys then
      // hold no value.
      group = names_no_group(name) ? std::string() : name + '/';
    } else if (!line.starts_with(';') && equals != std::string_view::npos) {
      const std::string key = group + name_read(trimmed_name(line.substr(0, equals)), true);
      // An offset into the whole text, not into the line, because `line` is a view into `text` and
      // the value may run on past this line.
      std::size_t value_at = static_cast<std::size_t>(line.data() - text.data()) + equals + 1;
      std::optional<std::string> value = value_text(value_items(text, value_at));
      // A key with an empty part ("group/", "/key") holds no value.
      if (key.empty() || key.starts_with('/') || key.ends_with('/') ||
          key.find("//") != std::string::npos) {
        value.reset();
      }
      // A later duplicate overwrites the earlier value. A key with no value is still stored, so
      // settings_keys lists it.
      settings[key] = std::move(value);
      // Resumes where the value ended, so lines taken in by a quote or a continuation are not read
      // again as lines.
      line_end = value_at;
    }
    at = line_end < text.size() ? line_end + 1 : line_end;
  }
  return settings;
}

std::optional<std::string> settings_value(const std::optional<SettingsValues>& settings,
                                          const std::string& key) {
  if (!settings) return std::nullopt;
  auto found = settings->find(key);
  // A missing key and a key stored with no value both answer none.
  if (found == settings->end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> settings_keys(const std::optional<SettingsValues>& settings) {
  std::vector<std::string> keys;
  if (settings) {
    // Keys come out in the map's byte order and include keys that hold no value.
    for (const auto& [key, value] : *settings) keys.push_back(key);
  }
  return keys;
}
