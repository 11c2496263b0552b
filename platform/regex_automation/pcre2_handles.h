#pragma once
// PCRE2 (16-bit units) as the engine and the group-name reader both use it: owning handles that
// free what PCRE2 made, and the dialect's compile flags, so that a pattern either reads is
// compiled alike.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdint>
#include <memory>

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
using CompileContext = std::unique_ptr<pcre2_compile_context, CompileContextRelease>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextRelease>;

// The dialect: \u escapes, an empty class, unset back references matching nothing, "^" after a
// final line feed, never UTF. Lines end at a line feed alone.
constexpr std::uint32_t dialect_compile_flags = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                                PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALT_CIRCUMFLEX |
                                                PCRE2_NEVER_UTF;

// A compile context with the dialect's line ends; null when out of memory.
inline CompileContext dialect_compile_context() {
  CompileContext context(pcre2_compile_context_create(nullptr));
  if (context) pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  return context;
}
