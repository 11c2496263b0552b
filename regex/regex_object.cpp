#include "regex/regex_object.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/code_page_converter/wide_char_conversion.h"
#include "platform/regex_automation/component_library.h"
#include "platform/regex_automation/regexp_component.h"
#include "regex/subject_positions.h"
#include "text/code_pages.h"
#include "text/text_search.h"

namespace {

constexpr int ansi_code_page = 0;

Bytes bytes_of(std::u16string_view units) {
  Bytes bytes(2 * units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  return bytes;
}

// Text handed to the engine as the platform does by default, through the ANSI code page.
std::u16string ansi_to_string(const Text& text) {
  const auto units = variant_to_string(multibyte_to_utf16(text, ansi_code_page));
  return units->substr(0, units->find(u'\0'));
}

// Text read back through the ANSI code page, as the platform gives it by default: the units up to
// the first zero unit, converted as utf16_to_multibyte converts them, in one pass.
Text units_to_ansi(std::u16string_view units) {
  return wide_to_multibyte(units.substr(0, units.find(u'\0')), CP_ACP);
}

// A string value, a group's text for instance, is read where it stands.
Text string_to_ansi(const std::optional<Variant>& value) {
  if (!value) return Text();
  if (const auto* string = std::get_if<std::u16string>(&*value)) return units_to_ansi(*string);
  const auto units = variant_to_string(*value);
  if (!units) return Text();
  return units_to_ansi(*units);
}

Text string_to_gbk(const std::optional<Variant>& value) {
  const auto units = value ? variant_to_string(*value) : std::nullopt;
  if (!units) return Text();
  return utf16_to_gbk(bytes_of(*units));
}

// How many of `units` are not ASCII: counted in sums of 16 bits, which the compiler keeps in
// vector lanes, over parts short enough for them.
std::size_t units_beyond_ascii(std::u16string_view units) {
  constexpr std::size_t part_length = 0xFFFF;
  std::size_t count = 0;
  for (std::size_t at = 0; at < units.size(); at += part_length) {
    std::uint16_t part_count = 0;
    for (const char16_t unit : units.substr(at, part_length)) {
      part_count = static_cast<std::uint16_t>(part_count + (unit >= 0x80 ? 1 : 0));
    }
    count += part_count;
  }
  return count;
}

int integer_of(const std::optional<Variant>& value) {
  const auto number = value ? variant_to_integer(*value) : std::nullopt;
  return number.value_or(0);
}

ObjectRef object_of(const std::optional<Variant>& value) {
  if (!value) return nullptr;
  if (const auto* object = std::get_if<ObjectRef>(&*value)) return *object;
  return nullptr;
}

// Numbers count from 1 and the engine's indexes from 0; the lowest number wraps round to an index
// far out of range rather than overflowing.
std::optional<Variant> item(const ObjectRef& collection, int number) {
  const std::array<Variant, 1> index{static_cast<std::int32_t>(std::int64_t{number} - 1)};
  return get_property(collection, u"Item", index);
}

}  // namespace

RegexObject::RegexObject() {
  CoInitialize(nullptr);
}

RegexObject::~RegexObject() {
  engine.reset();
  match_list.reset();
  listed_matches.reset();
  read_match.reset();
  read_groups.reset();
  stored_subject = Variant();
  subject_positions.reset();
  CoUninitialize();
}

bool RegexObject::create(const Text& pattern, const Text& subject, bool case_sensitive,
                         bool multiline, bool global, bool quote_marker) {
  return run(pattern, gbk_to_shared_utf16(subject), case_sensitive, multiline, global,
             quote_marker);
}

bool RegexObject::create(const Text& pattern, const DecodedPage& subject, bool case_sensitive,
                         bool multiline, bool global, bool quote_marker) {
  std::shared_ptr<const std::u16string> units =
      subject.units ? subject.units : gbk_to_shared_utf16(subject.gbk);
  return run(pattern, std::move(units), case_sensitive, multiline, global, quote_marker);
}

bool RegexObject::run(const Text& pattern, std::shared_ptr<const std::u16string> subject_units,
                      bool case_sensitive, bool multiline, bool global, bool quote_marker) {
  engine.reset();
  match_list.reset();
  listed_matches.reset();
  read_match.reset();
  read_groups.reset();
  engine = create_object(u"VBScript.RegExp");
  put_property(engine, u"IgnoreCase", !case_sensitive);
  put_property(engine, u"Multiline", multiline);
  put_property(engine, u"Singleline", true);
  put_property(engine, u"Global", global);
  put_property(engine, u"Pattern",
               ansi_to_string(quote_marker ? replace_quote_markers(pattern) : pattern));
  stored_subject = std::move(subject_units);
  subject_positions.reset();
  match_list = object_of(call_method(engine, u"Execute", std::span(&stored_subject, 1)));
  listed_matches = matches_behind(match_list);
  counted_unit = 0;
  counted_byte = 0;
  return match_list != nullptr;
}

Text RegexObject::pattern_text() {
  return string_to_ansi(get_property(engine, u"Pattern"));
}

Text RegexObject::replace(const Text& replacement) {
  const std::array<Variant, 2> arguments{stored_subject, ansi_to_string(replacement)};
  return string_to_ansi(call_method(engine, u"Replace", arguments));
}

int RegexObject::match_count() {
  return integer_of(get_property(match_list, u"Count"));
}

Text RegexObject::match_text(int match_number, int* position) {
  const ObjectRef match = match_item(match_number);
  Text text = string_to_gbk(get_property(match, u"Value"));
  if (position) *position = position_in_subject(text, match);
  return text;
}

Text RegexObject::submatch_text(int match_number, int submatch_number, int* position) {
  const ObjectRef match = match_item(match_number);
  const ObjectRef groups = groups_of(match_number);
  Text text = string_to_ansi(item(groups, submatch_number));
  if (position) *position = position_in_subject(text, match);
  return text;
}

void RegexObject::submatch_texts(int match_number, std::span<const int> groups,
                                 std::span<Text> texts, const DecodedPage& subject) {
  for (Text& text : texts) text.clear();
  if (!listed_matches || match_number < 1 ||
      static_cast<std::size_t>(match_number) > listed_matches->count()) {
    return;
  }
  const auto match = static_cast<std::size_t>(match_number - 1);
  const std::u16string_view units = *listed_matches->subject;
  const bool bytes_at_place =
      subject.bytes_follow_units && subject.units == listed_matches->subject;
  const auto group_units = [&](std::size_t i) {
    if (groups[i] < 1 || static_cast<std::size_t>(groups[i]) > listed_matches->group_count) {
      return std::u16string_view();
    }
    return listed_matches->text(match, static_cast<std::size_t>(groups[i]));
  };
  const std::size_t count = std::min(groups.size(), texts.size());
  if (!bytes_at_place) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::u16string_view read = group_units(i);
      if (read.empty()) continue;
      // As submatch_text reads it: up to the group's first zero unit.
      wide_to_multibyte(read.substr(0, read.find(u'\0')), CP_ACP, converted_group);
      texts[i] = converted_group;
    }
    return;
  }
  // The groups in the order they start in the page, so that the walk to their bytes only goes
  // forward where they do not nest; most already are.
  group_spans.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string_view read = group_units(i);
    if (read.empty()) continue;
    // Up to the page's one zero unit, at its end, as submatch_text reads it.
    const auto start = static_cast<std::size_t>(read.data() - units.data());
    const std::size_t end = std::min(start + read.size(), units.size() - 1);
    if (end > start) group_spans.push_back({start, end, i});
  }
  std::sort(group_spans.begin(), group_spans.end(),
            [](const GroupSpan& a, const GroupSpan& b) { return a.start < b.start; });
  for (const GroupSpan& span : group_spans) {
    const std::size_t first = byte_of_unit(units, span.start);
    texts[span.place].assign(subject.gbk, first, byte_of_unit(units, span.end) - first);
  }
}

// Walks from the unit counted last, forward or back: the groups of a listing's matches lie one
// after another, so the walks add up to about the page once.
std::size_t RegexObject::byte_of_unit(std::u16string_view units, std::size_t unit) {
  const std::size_t from = std::min(unit, counted_unit);
  const std::size_t to = std::max(unit, counted_unit);
  const std::size_t two_byte_units = units_beyond_ascii(units.substr(from, to - from));
  if (unit >= counted_unit) {
    counted_byte += (to - from) + two_byte_units;
  } else {
    counted_byte -= (to - from) + two_byte_units;
  }
  counted_unit = unit;
  return counted_byte;
}

int RegexObject::submatch_count() {
  return integer_of(get_property(groups_of(1), u"Count"));
}

ObjectRef RegexObject::match_item(int match_number) {
  if (match_number != read_match_number || !read_match) {
    read_match = object_of(item(match_list, match_number));
    read_groups.reset();
    read_match_number = match_number;
  }
  return read_match;
}

ObjectRef RegexObject::groups_of(int match_number) {
  const ObjectRef match = match_item(match_number);
  if (!read_groups) read_groups = object_of(get_property(match, u"SubMatches"));
  return read_groups;
}

// Searches the GBK subject for `text` from the byte where `match` begins, a character at a time.
// "FirstIndex" counts UTF-16 units, so it is carried over to the byte where that unit lies in the
// GBK subject: taken as a byte position itself it would land before the match, by one byte and
// by one more for every double-byte character ahead of it, even inside such a character, and the
// search could report an earlier occurrence or step over the match altogether.
int RegexObject::position_in_subject(const Text& text, const ObjectRef& match) {
  const auto* shared_units = std::get_if<SharedString>(&stored_subject);
  if (!shared_units || !*shared_units) return -2;
  const std::u16string_view units = **shared_units;
  if (!subject_positions) {
    subject_positions = std::make_unique<SubjectPositions>(index_subject(units));
  }
  const int first_index = integer_of(get_property(match, u"FirstIndex"));
  const std::size_t start =
      gbk_offset(*subject_positions, units, static_cast<std::size_t>(std::max(first_index, 0)));
  if (start >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -2;
  const int found = find_text(subject_positions->gbk, text, static_cast<int>(start) + 1);
  return found - 1;
}
