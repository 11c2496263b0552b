// The regular-expression object: the tool's result pattern over any subject, and any pattern over
// a result page line. Every match, group and position read back stays consistent with the
// subject, and over an ASCII subject the result pattern finds what a plain scan finds; a pattern
// that does not run leaves nothing to read. Groups read all at once read as each alone does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/code_page_converter/gb18030_to_gbk.h"
#include "regex/regex_object.h"
#include "text/code_pages.h"
#include "text/url_coding.h"

namespace {

const Text result_item_pattern = "<a href=\"(.*?)\">(.*?)</a></li><li>";

// A line of a result page, with GBK titles.
const Text result_page_line =
    "<ul><li><a href=\"/hash/AAA.html\">\xB6\xBE\xD5\xBD BD1080P</a></li><li><a "
    "href=\"/hash/BBB.html\"><b>\xB6\xBE\xD5\xBD</b> 2013</a></li><li>\r\n<li>tail</li>";

// What positions are counted in: the subject as far as its first NUL, through UTF-16 and back.
Text round_trip(const Text& subject) {
  return utf16_to_gbk(gbk_to_utf16(subject.substr(0, subject.find('\0'))));
}

// A position is -2, or the 0-based offset where `text` stands in `subject`. An empty text is
// found at the first byte, wherever its match lies.
void check_position(int position, const Text& text, const Text& subject) {
  if (position == -2) return;
  if (text.empty()) FUZZ_CHECK(position == 0);
  FUZZ_CHECK(position >= 0 && static_cast<std::size_t>(position) <= subject.size());
  FUZZ_CHECK(subject.compare(static_cast<std::size_t>(position), text.size(), text) == 0);
}

// A group lies within its match, but for a pattern that looks ahead ("(?=(ab))a"), where it
// lies within the subject.
void check_matches(RegexObject& regex, const Text& subject, int group_count,
                   bool groups_within_match = true) {
  const int count = regex.match_count();
  FUZZ_CHECK(count >= 0);
  const Text positions_subject = round_trip(subject);
  for (int match = 1; match <= count; ++match) {
    int match_position = -3;
    const Text text = regex.match_text(match, &match_position);
    FUZZ_CHECK(text.find('\0') == Text::npos);
    check_position(match_position, text, positions_subject);
    for (int group = 1; group <= group_count; ++group) {
      int group_position = -3;
      const Text group_text = regex.submatch_text(match, group, &group_position);
      FUZZ_CHECK(group_text.find('\0') == Text::npos);
      FUZZ_CHECK((groups_within_match ? text : positions_subject).find(group_text) != Text::npos);
      check_position(group_position, group_text, positions_subject);
      // The group is looked for from where its match begins.
      if (match_position >= 0 && group_position >= 0 && !group_text.empty()) {
        FUZZ_CHECK(group_position >= match_position);
      }
    }
  }
  FUZZ_CHECK(regex.match_text(count + 1).empty());
}

char folded(char byte) {
  return is_ascii_upper(byte) ? static_cast<char>(byte + 32) : byte;
}

bool literal_at(const Text& subject, std::size_t at, std::string_view literal,
                bool case_sensitive) {
  if (at + literal.size() > subject.size()) return false;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const char byte = subject[at + i];
    if (case_sensitive ? byte != literal[i] : folded(byte) != folded(literal[i])) return false;
  }
  return true;
}

struct ScannedHit {
  std::size_t start = 0;
  Text text;
  Text link;
  Text title;
};

// The hits of the result pattern found by trying every place in turn, for an ASCII subject: at
// each start the link grows a byte at a time, and for each link the title, neither across a line
// feed, and the first link and title that the rest of the pattern follows make the hit. The next
// search starts where the hit ended.
std::vector<ScannedHit> scanned_hits(const Text& subject, bool case_sensitive, bool global) {
  constexpr std::string_view opening = "<a href=\"";
  constexpr std::string_view link_end = "\">";
  constexpr std::string_view closing = "</a></li><li>";
  std::vector<ScannedHit> hits;
  std::size_t from = 0;
  bool found = true;
  while (found && (global || hits.empty())) {
    found = false;
    for (std::size_t start = from; start < subject.size() && !found; ++start) {
      if (!literal_at(subject, start, opening, case_sensitive)) continue;
      const std::size_t link_start = start + opening.size();
      for (std::size_t link_stop = link_start; link_stop <= subject.size() && !found; ++link_stop) {
        if (literal_at(subject, link_stop, link_end, case_sensitive)) {
          const std::size_t title_start = link_stop + link_end.size();
          for (std::size_t title_stop = title_start; title_stop <= subject.size(); ++title_stop) {
            if (literal_at(subject, title_stop, closing, case_sensitive)) {
              const std::size_t end = title_stop + closing.size();
              hits.push_back({start, subject.substr(start, end - start),
                              subject.substr(link_start, link_stop - link_start),
                              subject.substr(title_start, title_stop - title_start)});
              from = end;
              found = true;
              break;
            }
            if (title_stop == subject.size() || subject[title_stop] == '\n') break;
          }
        }
        if (link_stop == subject.size() || subject[link_stop] == '\n') break;
      }
    }
  }
  return hits;
}

// For an ASCII subject, every match and both groups are those the plain scan finds, and so are
// their positions: a match's own, and each group's first occurrence from where its match begins.
void check_against_scan(RegexObject& regex, const Text& subject, bool case_sensitive, bool global) {
  const std::vector<ScannedHit> hits = scanned_hits(subject, case_sensitive, global);
  FUZZ_CHECK(regex.match_count() == static_cast<int>(hits.size()));
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const ScannedHit& hit = hits[i];
    const int match = static_cast<int>(i) + 1;
    int position = -3;
    FUZZ_CHECK(regex.match_text(match, &position) == hit.text);
    FUZZ_CHECK(position == static_cast<int>(hit.start));
    const Text* groups[] = {&hit.link, &hit.title};
    for (int group = 1; group <= 2; ++group) {
      const Text& expected = *groups[group - 1];
      FUZZ_CHECK(regex.submatch_text(match, group, &position) == expected);
      const std::size_t expected_position =
          expected.empty() ? 0 : subject.find(expected, hit.start);
      FUZZ_CHECK(position == static_cast<int>(expected_position));
    }
  }
}

// Everything a regular-expression object lets read of its matches, in order.
TextArray everything_read(RegexObject& regex) {
  TextArray read;
  for (int match = 1; match <= regex.match_count(); ++match) {
    int position = -3;
    read.push_back(regex.match_text(match, &position));
    read.push_back(std::to_string(position));
    for (int group = 1; group <= 2; ++group) {
      read.push_back(regex.submatch_text(match, group, &position));
      read.push_back(std::to_string(position));
    }
  }
  return read;
}

// A page decoded from UTF-8 hands the units its decoding made to the object, and a second object
// over the same GBK converts it afresh: both read alike, and the first still reads as it did after
// further pages have been decoded.
void check_handed_over_page(const Text& utf8) {
  // Once a long text has made the converter's tables, texts of any length go through them.
  static const bool tables_made = !utf8_to_gbk(Text(8192, 'a')).empty();
  FUZZ_CHECK(tables_made);
  const DecodedPage page = url_decode_page(utf8);
  FUZZ_CHECK(page.gbk == url_decode(utf8, true));
  RegexObject handed_over;
  handed_over.create(result_item_pattern, page);
  RegexObject converted;
  converted.create(result_item_pattern, page.gbk);
  const TextArray read = everything_read(handed_over);
  FUZZ_CHECK(read == everything_read(converted));
  FUZZ_CHECK(!url_decode_page(utf8 + "<a href=\"x\">y</a></li><li>").gbk.empty());
  RegexObject next_page;
  next_page.create(result_item_pattern, url_decode_page(Text(utf8.size(), '<')));
  FUZZ_CHECK(read == everything_read(handed_over));
}

// Every match's groups read at once, as a listing reads them, are what reading each alone gives:
// from the subject's own bytes where they follow its units, as from converted units, whatever
// the order the groups are asked in.
void check_groups_read_at_once(const Text& pattern, const Text& subject, bool case_sensitive,
                               bool multiline, bool global, int group_count) {
  const std::shared_ptr<const std::u16string> own_units = own_gbk_units(subject);
  const DecodedPage pages[] = {{subject, own_units, own_units != nullptr}, {subject, nullptr}};
  std::vector<int> groups;
  for (int group = group_count + 1; group >= 0; --group) groups.push_back(group);
  for (const DecodedPage& page : pages) {
    RegexObject regex;
    if (!regex.create(pattern, page, case_sensitive, multiline, global)) continue;
    std::vector<Text> texts(groups.size());
    for (int match = 1; match <= regex.match_count() + 1; ++match) {
      regex.submatch_texts(match, groups, texts, page);
      for (std::size_t i = 0; i < groups.size(); ++i) {
        FUZZ_CHECK(texts[i] == regex.submatch_text(match, groups[i]));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the mode and the flags.
  const bool any_pattern = (data[0] & 1) != 0;
  const bool case_sensitive = (data[0] & 2) != 0;
  const bool multiline = (data[0] & 4) == 0;
  const bool global = (data[0] & 8) == 0;
  const bool quote_marker = (data[0] & 16) != 0;
  const Text input(reinterpret_cast<const char*>(data + 1), size - 1);

  RegexObject regex;
  if (!any_pattern) {
    FUZZ_CHECK(regex.create(result_item_pattern, input, case_sensitive, multiline, global));
    if (!global) FUZZ_CHECK(regex.match_count() <= 1);
    if (regex.match_count() > 0) FUZZ_CHECK(regex.submatch_count() == 2);
    check_matches(regex, input, 2);
    const Text subject = input.substr(0, input.find('\0'));
    if (is_ascii(subject)) check_against_scan(regex, subject, case_sensitive, global);
    check_handed_over_page(subject);
    check_groups_read_at_once(result_item_pattern, subject, case_sensitive, multiline, global, 2);
    return 0;
  }

  const Text pattern = input.substr(0, input.find('\0'));
  if (!regex.create(pattern, result_page_line, case_sensitive, multiline, global, quote_marker)) {
    FUZZ_CHECK(regex.match_count() == 0);
    FUZZ_CHECK(regex.match_text(1).empty());
    FUZZ_CHECK(regex.submatch_text(1, 1).empty());
    FUZZ_CHECK(regex.submatch_count() == 0);
    return 0;
  }
  check_matches(regex, result_page_line, regex.submatch_count(), pattern.find("(?") == Text::npos);
  check_groups_read_at_once(pattern, result_page_line, case_sensitive, multiline, global,
                            regex.submatch_count());
  return 0;
}
