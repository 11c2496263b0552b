#pragma once
// GBK text in front of the platform's regular-expression automation
// object. `create` runs a pattern over a subject and keeps every match; the other operations
// read the matches back, with match and group numbers counted from 1. A failed step answers
// empty text or 0; nothing is reported or thrown.
//
// An object belongs to the thread that made it: construction initialises the component library
// for that thread and destruction uninitialises it, so each object must be destroyed there.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/regex_automation/automation.h"
#include "platform/regex_automation/regexp_engine.h"
#include "text/types.h"
#include "text/url_coding.h"

struct SubjectPositions;

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject&) = delete;
  RegexObject& operator=(const RegexObject&) = delete;

  // Makes a fresh engine, runs `pattern` over `subject` and keeps the matches. With
  // `quote_marker` each "#引号" in the pattern stands for a double quote. True when the pattern
  // compiled and ran, whether or not it matched.
  // Kept for completeness of the interface; the tool itself never passes `quote_marker`.
  bool create(const Text& pattern, const Text& subject, bool case_sensitive = false,
              bool multiline = true, bool global = true, bool quote_marker = false);
  // The same over a decoded page, whose units the engine takes as they are.
  bool create(const Text& pattern, const DecodedPage& subject, bool case_sensitive = false,
              bool multiline = true, bool global = true, bool quote_marker = false);
  // Kept for completeness of the interface; the tool itself does not call it.
  Text pattern_text();
  // The last subject with its matches replaced; $1 to $99, $&, $`, $' and $$ stand for parts of
  // the match.
  // Kept for completeness of the interface; the tool itself does not call it.
  Text replace(const Text& replacement);
  int match_count();
  // With `position`, also the 0-based byte offset of the match in the GBK subject; -2 when it
  // cannot be found there.
  // Kept for completeness of the interface; the tool itself does not call it.
  Text match_text(int match_number, int* position = nullptr);
  // With `position`, also the 0-based byte offset of the first occurrence of the group's text at
  // or after the start of its match in the GBK subject; -2 when there is none.
  // Kept for completeness of the interface; the tool itself never passes `position`.
  Text submatch_text(int match_number, int submatch_number, int* position = nullptr);
  // The texts of the groups numbered `groups` of match `match_number` into `texts`, one each, as
  // submatch_text gives them: what a listing reads of every match, taken from the engine's spans
  // in one call. When `subject` is the page `create` was given (the same units) and its bytes
  // follow its units, a group's text is the page's bytes at the group's place, not converted.
  // `texts` has as many places as `groups`; their room is used again.
  void submatch_texts(int match_number, std::span<const int> groups, std::span<Text> texts,
                      const DecodedPage& subject);
  // The number of groups of the first match; 0 without a match.
  // Kept for completeness of the interface; the tool itself does not call it.
  int submatch_count();

 private:
  ObjectRef engine;
  ObjectRef match_list;
  // The subject's UTF-16 units, with its terminating zero unit, shared with the engine's matches.
  Variant stored_subject;
  // The GBK form of the subject and where each match's first unit lies in it, made when a
  // position is first asked for.
  std::unique_ptr<SubjectPositions> subject_positions;

  // The engine's matches behind `match_list`, read directly by submatch_texts, and the last unit
  // whose byte in the page it has found, from which it walks to the next: a listing's groups lie
  // one after another.
  std::shared_ptr<const RegexpMatches> listed_matches;
  std::size_t counted_unit = 0;
  std::size_t counted_byte = 0;
  // The room groups are converted in, used again for each, and the spans of the groups whose
  // bytes are taken, in the order they start, with the place of each in the caller's texts.
  Text converted_group;
  struct GroupSpan {
    std::size_t start;
    std::size_t end;
    std::size_t place;
  };
  std::vector<GroupSpan> group_spans;

  // The match read last and its groups: a listing reads the groups of one match after another.
  int read_match_number = 0;
  ObjectRef read_match;
  ObjectRef read_groups;

  bool run(const Text& pattern, std::shared_ptr<const std::u16string> subject_units,
           bool case_sensitive, bool multiline, bool global, bool quote_marker);
  ObjectRef match_item(int match_number);
  ObjectRef groups_of(int match_number);
  int position_in_subject(const Text& text, const ObjectRef& match);
  std::size_t byte_of_unit(std::u16string_view units, std::size_t unit);
};
