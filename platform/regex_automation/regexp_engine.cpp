#include "platform/regex_automation/regexp_engine.h"

#include <algorithm>
#include <climits>

#include "platform/regex_automation/pattern_syntax.h"
#include "platform/regex_automation/pcre2_handles.h"
#include "platform/regex_automation/required_text.h"

namespace {

constexpr PCRE2_SIZE jit_stack_start = PCRE2_SIZE{32} * 1024;
constexpr PCRE2_SIZE jit_stack_most = PCRE2_SIZE{1024} * 1024;

// Whether `letter` escaped stands for a class or an assertion that the platform engine keeps to
// ASCII: \w, \d, \s, \b and their opposites.
bool is_ascii_class_escape(char16_t letter) {
  return std::u16string_view(u"wWdDsSbB").find(letter) != std::u16string_view::npos;
}

// Unicode case folding in PCRE2 comes with Unicode classes for \w, \d, \s, \b and the POSIX
// classes, where the platform engine keeps those to ASCII; so letters beyond ASCII fold only in
// patterns that use none of them.
bool may_fold_all_letters(std::u16string_view pattern) {
  for (std::size_t i = 0; i < pattern.size();) {
    const PatternPiece piece = pattern_piece(pattern, i);
    const std::u16string_view text = pattern.substr(i, piece.length);
    i += piece.length;
    if (piece.kind == PieceKind::escape && text.size() == 2 && is_ascii_class_escape(text[1])) {
      return false;
    }
    if (piece.kind != PieceKind::char_class) continue;
    if (text.find(u"[:") != std::u16string_view::npos) return false;
    for (std::size_t k = 1; k + 1 < text.size(); ++k) {
      if (text[k] != u'\\') continue;
      if (is_ascii_class_escape(text[k + 1])) return false;
      ++k;
    }
  }
  return true;
}

// Copies an escape or a class, where "\K" is the letter K, as any escaped letter the platform
// engine does not know; PCRE2 would reset the start of the match there.
void append_with_k_as_letter(std::u16string& result, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      if (text[i + 1] != u'K') result += text[i];
      result += text[++i];
      continue;
    }
    result += text[i];
  }
}

// Groups are "(", "(?:", "(?=" and "(?!"; PCRE2's other kinds ("(?<=", "(?>", "(?|", "(*...)"
// and the like) are errors.
bool is_platform_group(std::u16string_view pattern, std::size_t at, std::size_t length) {
  if (length == 1) return at + 1 >= pattern.size() || pattern[at + 1] != u'*';
  return length == 3 &&
         std::u16string_view(u":=!").find(pattern[at + 2]) != std::u16string_view::npos;
}

// The pattern as PCRE2 is to read it, or nothing for a pattern the platform engine refuses.
// Where PCRE2's syntax goes beyond the platform's, the platform's reading holds: "\K" is the
// letter K; only the platform's groups compile; possessive quantifiers ("a*+") are errors, for
// which PCRE2's JIT can report a group of a failed alternative as matched.
std::optional<std::u16string> engine_pattern(std::u16string_view pattern) {
  std::u16string result;
  result.reserve(pattern.size());
  bool after_quantifier = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const PatternPiece piece = pattern_piece(pattern, i);
    const std::u16string_view text = pattern.substr(i, piece.length);
    const bool quantified = after_quantifier;
    after_quantifier = piece.kind == PieceKind::quantifier;
    switch (piece.kind) {
      case PieceKind::escape:
      case PieceKind::char_class:
        append_with_k_as_letter(result, text);
        break;
      case PieceKind::group_open:
        if (!is_platform_group(pattern, i, piece.length)) return std::nullopt;
        result += text;
        break;
      case PieceKind::quantifier:
        if (quantified && text == u"+") return std::nullopt;
        result += text;
        break;
      default:
        result += text;
        break;
    }
    i += piece.length;
  }
  return result;
}

// Compiles the engine's form of a pattern (an engine_pattern answer). `with_attempt_callouts`
// makes the engine report every step, the start of the attempt included; only the search for an
// attempt that broke the work bound uses it, as it is slow.
Code compile(std::u16string_view pattern, const RegexpOptions& options,
             bool with_attempt_callouts) {
  const CompileContext context = dialect_compile_context();
  if (!context) return nullptr;
  // The offset limit confines a call to the attempts of one line, or to a single attempt.
  std::uint32_t flags = dialect_compile_flags | PCRE2_USE_OFFSET_LIMIT;
  if (options.ignore_case) flags |= PCRE2_CASELESS;
  if (options.ignore_case && may_fold_all_letters(pattern)) flags |= PCRE2_UCP;
  flags |= options.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
  if (with_attempt_callouts) flags |= PCRE2_AUTO_CALLOUT;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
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

// One search over a subject: the compiled pattern, the engine's match state, and how far the
// search has come.
struct Search {
  Search(std::u16string_view engine_pattern, const RegexpOptions& search_options,
         std::u16string_view searched)
      : pattern(engine_pattern),
        options(search_options),
        subject(searched),
        budget(searched.size(), search_options.match_limit),
        line_ends(searched) {}

  std::u16string_view pattern;
  const RegexpOptions& options;
  std::u16string_view subject;
  Code code;
  std::unique_ptr<pcre2_match_data, MatchDataRelease> match_data;
  MatchContext context;
  std::unique_ptr<pcre2_jit_stack, JitStackRelease> jit_stack;
  // Attempts are asked for only from the start of a line that holds the pattern's required text
  // up to where the text stands: any match lies on such a line and holds the text.
  std::optional<RequiredText> required;

  // Made on the first attempt that breaks the bound: the same pattern, reporting where each of
  // its attempts starts, so that the offending attempt can be told from those that failed fast.
  Code attempt_finder;
  MatchContext attempt_finder_context;
  PCRE2_SIZE attempt_start = 0;
  WorkBudget budget;
  LineEnds line_ends;

  // Where the next call's attempts start.
  PCRE2_SIZE start = 0;
  // Once an attempt has broken the bound, each call tries the attempts of one line only, so that
  // a call that breaks it again names its line without a search for the attempt.
  bool line_by_line = false;
  // False when an attempt was given up with the rest of its line, or the engine failed.
  bool complete = true;
};

// Compiles the pattern and makes the match state; false when the pattern does not compile or
// the engine has no memory for the state.
bool prepare(Search& search) {
  search.code = compile(search.pattern, search.options, false);
  if (!search.code) return false;
  search.match_data.reset(pcre2_match_data_create_from_pattern(search.code.get(), nullptr));
  search.context.reset(pcre2_match_context_create(nullptr));
  search.jit_stack.reset(pcre2_jit_stack_create(jit_stack_start, jit_stack_most, nullptr));
  if (!search.match_data || !search.context) return false;
  if (search.jit_stack) {
    pcre2_jit_stack_assign(search.context.get(), nullptr, search.jit_stack.get());
  }
  if (search.options.skip_by_required_text) {
    search.required = required_text(search.pattern, search.options.ignore_case);
  }
  return true;
}

std::uint32_t group_count(const Search& search) {
  std::uint32_t count = 0;
  pcre2_pattern_info(search.code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

// One call of the engine with `match_limit` steps an attempt, of attempts that start from `first`
// to `last`.
int match(Search& search, const pcre2_code* code, pcre2_match_context* context, PCRE2_SIZE first,
          PCRE2_SIZE last, std::uint32_t match_limit) {
  pcre2_set_match_limit(context, match_limit);
  pcre2_set_offset_limit(context, last);
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(search.subject.data()),
                     search.subject.size(), first, search.options.use_jit ? 0 : PCRE2_NO_JIT,
                     search.match_data.get(), context);
}

// Where the next call's attempts may start up to, from search.start, which moves to the start of
// the line that holds the required text; nothing when no line left holds it.
std::optional<PCRE2_SIZE> last_start_of_next_call(Search& search) {
  if (search.required) {
    const std::size_t text_start =
        find_required_text(*search.required, search.subject, search.start);
    if (text_start == std::u16string_view::npos) return std::nullopt;
    const std::size_t line_feed =
        search.subject.substr(search.start, text_start - search.start).rfind(u'\n');
    if (line_feed != std::u16string_view::npos) search.start += line_feed + 1;
    return text_start;
  }
  if (search.line_by_line) return search.line_ends.of(search.start);
  return search.subject.size();
}

// Finds which attempt of a call that broke the work bound broke it, from search.start up to
// `last_start`, and answers the finder's own result: it matches alike where no attempt breaks the
// bound. Nothing when there is no budget left for the attempt, once the search goes line by line,
// or when the finder cannot be made.
std::optional<int> find_offending_attempt(Search& search, PCRE2_SIZE last_start) {
  search.attempt_start = search.start;
  const bool budget_left = search.budget.next_limit(search.options.match_limit) != 0;
  if (!budget_left && search.line_by_line) return std::nullopt;
  if (!search.attempt_finder) {
    search.attempt_finder = compile(search.pattern, search.options, true);
    search.attempt_finder_context.reset(pcre2_match_context_copy(search.context.get()));
    if (search.attempt_finder_context) {
      pcre2_set_callout(search.attempt_finder_context.get(), note_attempt_start,
                        &search.attempt_start);
    }
  }
  if (!search.attempt_finder || !search.attempt_finder_context) return std::nullopt;
  return match(search, search.attempt_finder.get(), search.attempt_finder_context.get(),
               search.start, last_start, search.options.match_limit);
}

// The offending attempt on its own, with more steps each try while the budget lasts; answers the
// last try's result.
int retry_offending_attempt(Search& search) {
  int result = PCRE2_ERROR_MATCHLIMIT;
  for (std::uint32_t limit = search.budget.next_limit(search.options.match_limit);
       result == PCRE2_ERROR_MATCHLIMIT && limit != 0; limit = search.budget.next_limit(limit)) {
    search.budget.spend(limit);
    result = match(search, search.code.get(), search.context.get(), search.attempt_start,
                   search.attempt_start, limit);
  }
  return result;
}

// Gives up the offending attempt with the rest of its line; false when that line is the last.
bool give_up_line_of_attempt(Search& search) {
  const PCRE2_SIZE line_feed = search.line_ends.of(search.attempt_start);
  search.complete = false;
  if (line_feed == search.subject.size()) return false;
  search.start = line_feed + 1;
  return true;
}

enum class CallEnd { matched, moved_on, search_ended };

// One call of the engine and what follows from its result: a match in the match data, the search
// moved on to where the next call starts, or the search at its end.
CallEnd call_engine(Search& search) {
  const std::optional<PCRE2_SIZE> last_start = last_start_of_next_call(search);
  if (!last_start) return CallEnd::search_ended;
  int result = match(search, search.code.get(), search.context.get(), search.start, *last_start,
                     search.options.match_limit);
  if (broke_work_bound(result)) {
    const std::optional<int> found = find_offending_attempt(search, *last_start);
    search.line_by_line = true;
    if (found) result = *found;
    if (found && result == PCRE2_ERROR_MATCHLIMIT) {
      result = retry_offending_attempt(search);
      if (result == PCRE2_ERROR_NOMATCH) {
        search.start = search.attempt_start + 1;
        return CallEnd::moved_on;
      }
    }
    if (broke_work_bound(result)) {
      return give_up_line_of_attempt(search) ? CallEnd::moved_on : CallEnd::search_ended;
    }
  }
  if (result == PCRE2_ERROR_NOMATCH && *last_start < search.subject.size()) {
    search.start = *last_start + 1;
    return CallEnd::moved_on;
  }
  // No further match, or a failure of the engine: the search ends with what it has found.
  if (result < 0) {
    if (result != PCRE2_ERROR_NOMATCH) search.complete = false;
    return CallEnd::search_ended;
  }
  return CallEnd::matched;
}

struct SearchEnd {
  std::size_t group_count = 0;
  // False when an attempt was given up with the rest of its line, or the engine failed.
  bool complete = true;
};

// Calls `on_match(ovector, group_count)` for each match, in order. Answers the number of groups
// of the pattern and whether the search went through, nothing when it does not compile.
template <typename OnMatch>
std::optional<SearchEnd> for_each_match(std::u16string_view written_pattern,
                                        const RegexpOptions& options, std::u16string_view subject,
                                        OnMatch on_match) {
  const std::optional<std::u16string> pattern = engine_pattern(written_pattern);
  if (!pattern) return std::nullopt;
  Search search(*pattern, options, subject);
  if (!prepare(search)) return std::nullopt;
  const std::uint32_t groups = group_count(search);
  while (search.start <= subject.size()) {
    const CallEnd end = call_engine(search);
    if (end == CallEnd::search_ended) break;
    if (end == CallEnd::moved_on) continue;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(search.match_data.get());
    on_match(ovector, groups);
    if (!options.global) break;
    search.start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  return SearchEnd{groups, search.complete};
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
