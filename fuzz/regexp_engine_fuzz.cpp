// The engine with and without skipping the lines that lack a pattern's required text: wherever
// the search went through without giving anything up, both find the same matches with the same
// groups, with the JIT and with the interpreter.

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/regex_automation/regexp_engine.h"

namespace {

// Bytes below 0x80 stand for themselves, so every piece of pattern syntax and the line feed are
// near at hand; the others for units that fold in surprising ways, share a low byte with
// punctuation, or end a text early elsewhere.
char16_t unit_of(std::uint8_t byte) {
  static constexpr char16_t beyond_ascii[] = {u'\u212A', u'\u017F', u'\u00E9', u'\u00C9',
                                              u'\u013C', u'\u6BD2', u'\0',     u'\u0130'};
  return byte < 0x80 ? static_cast<char16_t>(byte) : beyond_ascii[byte & 7];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  RegexpOptions every_line;
  every_line.ignore_case = (data[0] & 1) != 0;
  every_line.multiline = (data[0] & 2) != 0;
  every_line.global = (data[0] & 4) == 0;
  every_line.use_jit = (data[0] & 8) == 0;
  every_line.skip_by_required_text = false;
  RegexpOptions skipping = every_line;
  skipping.skip_by_required_text = true;

  // The pattern runs up to the first 0xFF byte, the subject after it.
  std::u16string pattern;
  auto subject = std::make_shared<std::u16string>();
  bool in_subject = false;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF && !in_subject) {
      in_subject = true;
    } else {
      (in_subject ? *subject : pattern).push_back(unit_of(data[i]));
    }
  }

  const auto all = regexp_execute(pattern, every_line, subject);
  const auto skipped = regexp_execute(pattern, skipping, subject);
  FUZZ_CHECK(all.has_value() == skipped.has_value());
  if (!all || !all->complete) return 0;
  FUZZ_CHECK(skipped->complete);
  FUZZ_CHECK(skipped->group_count == all->group_count);
  FUZZ_CHECK(skipped->offsets == all->offsets);
  return 0;
}
