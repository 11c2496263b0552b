#include "platform/regex_automation/regexp_engine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <climits>

#include "platform/regex_automation/pattern_syntax.h"
#include "platform/regex_automation/required_text.h"

namespace {

struct CodeRelease {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextRelease {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchContextRelease {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataRelease {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct JitStackRelease {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

using Code = std::unique_ptr<pcre2_code, CodeRelease>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextRelease>;

constexpr PCRE2_SIZE jit_stack_start = PCRE2_SIZE{32} * 1024;
constexpr PCRE2_SIZE jit_stack_most = PCRE2_SIZE{1024} * 1024;

// Unicode case folding in PCRE2 comes with Unicode classes for \w, \d, \s, \b and the POSIX
// classes, where the platform engine keeps those to ASCII; so letters beyond ASCII fold only in
// patterns that use none of them.
bool may_fold_all_letters(std::u16string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == u'\\' &&
        std::u16string_view(u"wWdDsSbB").find(pattern[i + 1]) != std::u16string_view::npos) {
      return false;
    }
    if (pattern[i] == u'[' && pattern[i + 1] == u':') return false;
  }
  return true;
}

// The pattern as PCRE2 is to read it, or nothing for a pattern the platform engine refuses.
// Where PCRE2's syntax goes beyond the platform's, the platform's reading holds:
// - "\K" is the letter K, as any escaped letter it does not know; PCRE2 would reset the start of
//   the match there and leave groups before the match.
// - Groups are "(", "(?:", "(?=" and "(?!"; PCRE2's other kinds ("(?<=", "(?>", "(?|", "(*...)"
//   and the like) are errors, as are possessive quantifiers ("a*+"), for which PCRE2's JIT can
//   report a group of a failed alternative as matched.
std::optional<std::u16string> engine_pattern(std::u16string_view pattern) {
  std::u16string result;
  result.reserve(pattern.size());
  bool in_class = false;
  bool after_quantifier = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t unit = pattern[i];
    const bool quantified = after_quantifier;
    after_quantifier = false;
    if (unit == u'\\' && i + 1 < pattern.size()) {
      if (pattern[i + 1] != u'K') result += unit;
      result += pattern[++i];
      continue;
    }
    result += unit;
    if (in_class) {
      in_class = unit != u']';
      continue;
    }
    switch (unit) {
      case u'[':
        in_class = true;
        // "[]" and "[^]" are whole classes in this dialect: their "]" closes them.
        if (i + 1 < pattern.size() && pattern[i + 1] == u'^') result += pattern[++i];
        if (i + 1 < pattern.size() && pattern[i + 1] == u']') {
          result += pattern[++i];
          in_class = false;
        }
        break;
      case u'(':
        if (i + 1 < pattern.size() && pattern[i + 1] == u'*') return std::nullopt;
        if (i + 1 < pattern.size() && pattern[i + 1] == u'?') {
          if (i + 2 >= pattern.size() ||
              std::u16string_view(u":=!").find(pattern[i + 2]) == std::u16string_view::npos) {
            return std::nullopt;
          }
          result += pattern.substr(i + 1, 2);
          i += 2;
        }
        break;
      case u'+':
        if (quantified) return std::nullopt;
        after_quantifier = true;
        break;
      case u'*':
      case u'?':
        after_quantifier = true;
        break;
      case u'{':
        if (std::size_t length = counted_quantifier_length(pattern.substr(i))) {
          result += pattern.substr(i + 1, length - 1);
          i += length - 1;
          after_quantifier = true;
        }
        break;
      default:
        break;
    }
  }
  return result;
}

// `with_attempt_callouts` makes the engine report every step, the start of the attempt included;
// only the search for an attempt that broke the work bound uses it, as it is slow.
Code compile(std::u16string_view written_pattern, const RegexpOptions& options,
             bool with_attempt_callouts) {
  const std::optional<std::u16string> pattern = engine_pattern(written_pattern);
  if (!pattern) return nullptr;
  std::unique_ptr<pcre2_compile_context, CompileContextRelease> context(
      pcre2_compile_context_create(nullptr));
  if (!context) return nullptr;
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  // The offset limit confines a call to the attempts of one line, or to a single attempt.
  std::uint32_t flags = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
                        PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_UTF | PCRE2_USE_OFFSET_LIMIT;
  if (options.ignore_case) flags |= PCRE2_CASELESS;
  if (options.ignore_case && may_fold_all_letters(*pattern)) flags |= PCRE2_UCP;
  flags |= options.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
  if (with_attempt_callouts) flags |= PCRE2_AUTO_CALLOUT;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern->data()), pattern->size(), flags,
                          &error, &error_offset, context.get()));
  // Without the JIT (not built for this machine, or out of memory) the interpreter matches alike.
  if (code && options.use_jit) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

bool broke_work_bound(int result) {
  return result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT ||
         result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT;
}

int note_attempt_start(pcre2_callout_block* block, void* attempt_start) {
  *static_cast<PCRE2_SIZE*>(attempt_start) = block->start_match;
  return 0;
}

// The work a search may spend beyond `match_limit` steps an attempt. A page sent on one line
// with a menu of links before its hits needs one attempt that runs from the menu's first anchor
// to the first hit: about one step per code unit of the menu, with the JIT as with the
// interpreter. A hostile line needs attempts whose steps grow with the square of the line. So an
// attempt that breaks the limit is tried again on its own, first with twice the limit, then with
// `match_limit` steps more than the subject has code units, while the search's tries together
// stay within what `long_attempts` such tries may take. Each try counts with its whole limit, as
// the engine tells no more than whether the limit was reached; tries with limits that double
// each time would spend more on the tries that break them than on the one that completes.
class WorkBudget {
 public:
  WorkBudget(std::size_t subject_length, std::uint32_t match_limit)
      : tight_limit_(match_limit),
        attempt_most_(std::uint64_t{subject_length} + match_limit),
        remaining_(long_attempts * attempt_most_) {}

  // The limit of the next try of an attempt whose try with `previous` steps broke the bound; 0
  // when the budget has room for no larger one.
  std::uint32_t next_limit(std::uint32_t previous) const {
    const std::uint64_t wanted =
        previous == tight_limit_ ? 2 * std::uint64_t{previous} : attempt_most_;
    const std::uint64_t limit =
        std::min({wanted, attempt_most_, remaining_, std::uint64_t{UINT32_MAX}});
    return limit > previous ? static_cast<std::uint32_t>(limit) : 0;
  }
  void spend(std::uint32_t steps) { remaining_ -= std::min<std::uint64_t>(steps, remaining_); }

 private:
  static constexpr std::uint64_t long_attempts = 2;
  std::uint32_t tight_limit_;
  std::uint64_t attempt_most_;
  std::uint64_t remaining_;
};

// The end of the line that holds an offset: its line feed, or the end of the subject. Asked for
// offsets that never decrease, it looks for each line feed once.
class LineEnds {
 public:
  explicit LineEnds(std::u16string_view subject) : subject_(subject) {}

  PCRE2_SIZE of(PCRE2_SIZE offset) {
    if (end_ == PCRE2_UNSET || offset > end_) {
      const std::size_t line_feed = subject_.find(u'\n', offset);
      end_ = line_feed == std::u16string_view::npos ? subject_.size() : line_feed;
    }
    return end_;
  }

 private:
  std::u16string_view subject_;
  PCRE2_SIZE end_ = PCRE2_UNSET;
};

struct SearchEnd {
  std::size_t group_count = 0;
  // False when an attempt was given up with the rest of its line, or the engine failed.
  bool complete = true;
};

// Calls `on_match(ovector, group_count)` for each match, in order. Answers the number of groups
// of the pattern and whether the search went through, nothing when it does not compile.
template <typename OnMatch>
std::optional<SearchEnd> for_each_match(std::u16string_view pattern, const RegexpOptions& options,
                                        std::u16string_view subject, OnMatch on_match) {
  const Code code = compile(pattern, options, false);
  if (!code) return std::nullopt;
  std::uint32_t group_count = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &group_count);
  SearchEnd end{group_count};

  std::unique_ptr<pcre2_match_data, MatchDataRelease> match_data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  MatchContext context(pcre2_match_context_create(nullptr));
  std::unique_ptr<pcre2_jit_stack, JitStackRelease> jit_stack(
      pcre2_jit_stack_create(jit_stack_start, jit_stack_most, nullptr));
  if (!match_data || !context) return std::nullopt;
  if (jit_stack) pcre2_jit_stack_assign(context.get(), nullptr, jit_stack.get());
  const std::uint32_t match_flags = options.use_jit ? 0 : PCRE2_NO_JIT;
  const auto* units = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const PCRE2_SIZE length = subject.size();
  // A call with `match_limit` steps an attempt, of attempts that start from `first` to `last`.
  auto match = [&](const pcre2_code* pattern_code, pcre2_match_context* call_context,
                   PCRE2_SIZE first, PCRE2_SIZE last, std::uint32_t match_limit) {
    pcre2_set_match_limit(call_context, match_limit);
    pcre2_set_offset_limit(call_context, last);
    return pcre2_match(pattern_code, units, length, first, match_flags, match_data.get(),
                       call_context);
  };

  // Made on the first attempt that breaks the bound: the same pattern, reporting where each of
  // its attempts starts, so that the offending attempt can be told from those that failed fast.
  Code attempt_finder;
  MatchContext attempt_finder_context;
  PCRE2_SIZE attempt_start = 0;
  WorkBudget budget(length, options.match_limit);
  LineEnds line_ends(subject);

  PCRE2_SIZE start = 0;
  // Once an attempt has broken the bound, each call tries the attempts of one line only, so that
  // a call that breaks it again names its line without a search for the attempt.
  bool line_by_line = false;
  // Attempts are asked for only from the start of a line that holds the pattern's required text
  // up to where the text stands: any match lies on such a line and holds the text.
  const std::optional<RequiredText> required =
      options.skip_by_required_text ? required_text(*engine_pattern(pattern), options.ignore_case)
                                    : std::nullopt;
  while (start <= length) {
    PCRE2_SIZE last_start = length;
    if (required) {
      const std::size_t text_start = find_required_text(*required, subject, start);
      if (text_start == std::u16string_view::npos) break;
      const std::size_t line_feed = subject.substr(start, text_start - start).rfind(u'\n');
      if (line_feed != std::u16string_view::npos) start += line_feed + 1;
      last_start = text_start;
    } else if (line_by_line) {
      last_start = line_ends.of(start);
    }
    int result = match(code.get(), context.get(), start, last_start, options.match_limit);
    if (broke_work_bound(result)) {
      const bool budget_left = budget.next_limit(options.match_limit) != 0;
      bool attempt_found = false;
      attempt_start = start;
      if (budget_left || !line_by_line) {
        if (!attempt_finder) {
          attempt_finder = compile(pattern, options, true);
          attempt_finder_context.reset(pcre2_match_context_copy(context.get()));
          if (attempt_finder_context) {
            pcre2_set_callout(attempt_finder_context.get(), note_attempt_start, &attempt_start);
          }
        }
        if (attempt_finder && attempt_finder_context) {
          result = match(attempt_finder.get(), attempt_finder_context.get(), start, last_start,
                         options.match_limit);
          attempt_found = true;
        }
      }
      line_by_line = true;
      if (attempt_found && result == PCRE2_ERROR_MATCHLIMIT) {
        // The offending attempt on its own, with more steps each try while the budget lasts.
        for (std::uint32_t limit = budget.next_limit(options.match_limit);
             result == PCRE2_ERROR_MATCHLIMIT && limit != 0; limit = budget.next_limit(limit)) {
          budget.spend(limit);
          result = match(code.get(), context.get(), attempt_start, attempt_start, limit);
        }
        if (result == PCRE2_ERROR_NOMATCH) {
          start = attempt_start + 1;
          continue;
        }
      }
      if (broke_work_bound(result)) {
        const PCRE2_SIZE line_feed = line_ends.of(attempt_start);
        end.complete = false;
        if (line_feed == length) break;
        start = line_feed + 1;
        continue;
      }
    }
    if (result == PCRE2_ERROR_NOMATCH && last_start < length) {
      start = last_start + 1;
      continue;
    }
    // No further match, or a failure of the engine: the search ends with what it has found.
    if (result < 0) {
      if (result != PCRE2_ERROR_NOMATCH) end.complete = false;
      break;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data.get());
    on_match(ovector, group_count);
    if (!options.global) break;
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  return end;
}

std::int32_t offset_or_none(PCRE2_SIZE offset) {
  return offset == PCRE2_UNSET ? -1 : static_cast<std::int32_t>(offset);
}

std::u16string_view span_text(std::u16string_view subject, const PCRE2_SIZE* ovector,
                              std::size_t group) {
  const PCRE2_SIZE start = ovector[2 * group];
  const PCRE2_SIZE end = ovector[2 * group + 1];
  if (start == PCRE2_UNSET || end < start) return {};
  return subject.substr(start, end - start);
}

struct Substitution {
  std::u16string_view text;
  std::size_t length;  // of what follows the "$" in the replacement
};

// What a "$" followed by `replacement[at]` stands for; nothing when the "$" is itself.
std::optional<Substitution> substitution(std::u16string_view replacement, std::size_t at,
                                         std::u16string_view subject, const PCRE2_SIZE* ovector,
                                         std::size_t group_count) {
  if (at >= replacement.size()) return std::nullopt;
  const char16_t code = replacement[at];
  if (code == u'$') return Substitution{u"$", 1};
  if (code == u'&') return Substitution{span_text(subject, ovector, 0), 1};
  if (code == u'`') return Substitution{subject.substr(0, ovector[0]), 1};
  if (code == u'\'') {
    return Substitution{ovector[1] <= subject.size() ? subject.substr(ovector[1]) : u"", 1};
  }
  const auto digit = [&](std::size_t index) -> int {
    if (index >= replacement.size()) return -1;
    const char16_t unit = replacement[index];
    return unit >= u'0' && unit <= u'9' ? unit - u'0' : -1;
  };
  const int first = digit(at);
  if (first < 0) return std::nullopt;
  const int second = digit(at + 1);
  if (second >= 0) {
    const std::size_t two_digit_group =
        static_cast<std::size_t>(first) * 10 + static_cast<std::size_t>(second);
    if (two_digit_group >= 1 && two_digit_group <= group_count) {
      return Substitution{span_text(subject, ovector, two_digit_group), 2};
    }
  }
  if (first >= 1 && static_cast<std::size_t>(first) <= group_count) {
    return Substitution{span_text(subject, ovector, static_cast<std::size_t>(first)), 1};
  }
  return std::nullopt;
}

}  // namespace

std::u16string_view RegexpMatches::text(std::size_t match, std::size_t group) const {
  const std::int32_t first = start(match, group);
  const std::int32_t last = end(match, group);
  if (first < 0 || last < first) return {};
  return std::u16string_view(*subject).substr(static_cast<std::size_t>(first),
                                              static_cast<std::size_t>(last - first));
}

std::optional<RegexpMatches> regexp_execute(std::u16string_view pattern,
                                            const RegexpOptions& options,
                                            std::shared_ptr<const std::u16string> subject) {
  if (!subject || subject->size() >= static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  RegexpMatches matches;
  const auto end = for_each_match(pattern, options, *subject,
                                  [&](const PCRE2_SIZE* ovector, std::size_t groups) {
                                    for (std::size_t i = 0; i < 2 * (groups + 1); ++i) {
                                      matches.offsets.push_back(offset_or_none(ovector[i]));
                                    }
                                  });
  if (!end) return std::nullopt;
  matches.group_count = end->group_count;
  matches.complete = end->complete;
  matches.subject = std::move(subject);
  return matches;
}

std::optional<std::u16string> regexp_replace(std::u16string_view pattern,
                                             const RegexpOptions& options,
                                             std::u16string_view subject,
                                             std::u16string_view replacement) {
  std::u16string result;
  std::size_t copied = 0;
  const auto compiled =
      for_each_match(pattern, options, subject, [&](const PCRE2_SIZE* ovector, std::size_t groups) {
        const std::size_t match_start = std::max<std::size_t>(ovector[0], copied);
        result.append(subject.substr(copied, match_start - copied));
        for (std::size_t at = 0; at < replacement.size();) {
          if (replacement[at] == u'$') {
            if (auto substituted = substitution(replacement, at + 1, subject, ovector, groups)) {
              result.append(substituted->text);
              at += 1 + substituted->length;
              continue;
            }
          }
          result.push_back(replacement[at]);
          ++at;
        }
        copied = std::max<std::size_t>(ovector[1], copied);
      });
  if (!compiled) return std::nullopt;
  result.append(subject.substr(std::min(copied, subject.size())));
  return result;
}
