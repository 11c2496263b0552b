/*
 * Does the converter's ICU work: each thread opens and caches its own ICU converters, and whole
 * conversions to and from UTF-16 run through ICU's UTF-8 string functions or through the thread's
 * GBK converter. compose_marks composes each base character with the non-spacing marks after it
 * and leaves the rest of the text unchanged. A conversion fails as a whole, answering nothing,
 * when ICU reports an error, such as too little room in the target. Every converter handed out is
 * reset first, so nothing from an earlier conversion carries into the next one.
 */
#include "platform/code_page_converter/icu_steps.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page_converter/code_page_numbers.h"

namespace {

// Lets a unique_ptr close each cached converter when the thread's cache is destroyed.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

bool is_nonspacing_mark(UChar32 character) {
  return u_charType(character) == U_NON_SPACING_MARK;
}

std::size_t end_of_character(std::u16string_view text, std::size_t start) {
  auto end = static_cast<int32_t>(start);
  UChar32 character;
  // U16_NEXT steps over a whole surrogate pair, so the end is start+2 there and start+1 otherwise.
  U16_NEXT(text.data(), end, static_cast<int32_t>(text.size()), character);
  return static_cast<std::size_t>(end);
}

// The end of the non-spacing marks from `start` on.
std::size_t end_of_marks(std::u16string_view text, std::size_t start) {
  const auto length = static_cast<int32_t>(text.size());
  auto end = static_cast<int32_t>(start);
  while (end < length) {
    int32_t next = end;
    UChar32 character;
    U16_NEXT(text.data(), next, length, character);
    // A code point that is not a non-spacing mark, such as a lone surrogate, ends the run.
    if (!is_nonspacing_mark(character)) break;
    end = next;
  }
  return static_cast<std::size_t>(end);
}

}  // namespace

// UTF-8 goes through ICU's string functions, which substitute U+FFFD just as its UTF-8 converter
// does and run faster. GBK goes through ICU's converter "GBK", the Windows 936 table (0x80 is the
// euro sign). "windows-936" is an ambiguous alias, and GB18030 or ibm-1386 map differently.
bool is_known(unsigned code_page) {
  return code_page == CP_ACP || code_page == CP_GBK || code_page == CP_UTF8;
}

// GBK is the ANSI code page.
unsigned table_of(unsigned code_page) {
  return code_page == CP_ACP ? CP_GBK : code_page;
}

UConverter* thread_converter(std::string_view icu_name) {
  struct OpenedConverter {
    std::string name;
    ConverterHandle converter;
  };
  // Searched by name; each thread has its own list, so converters, which hold state, are never
  // shared between threads. Growing the vector moves the handles but not the UConverter each owns,
  // so pointers already handed out stay valid until the thread ends.
  thread_local std::vector<OpenedConverter> opened;
  auto found = std::find_if(opened.begin(), opened.end(),
                            [&](const OpenedConverter& each) { return each.name == icu_name; });
  if (found == opened.end()) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string name(icu_name);
    ConverterHandle converter(ucnv_open(name.c_str(), &status));
    // A name that fails to open is not cached, so the next call tries again.
    if (U_FAILURE(status) || !converter) return nullptr;
    // The platform's default character is the question mark.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    found = opened.insert(opened.end(), {name, std::move(converter)});
  }
  // Reset on every hand-out, dropping anything an earlier conversion on this thread left buffered.
  ucnv_reset(found->converter.get());
  return found->converter.get();
}

UConverter* gbk_converter() {
  return thread_converter("GBK");
}

std::optional<std::size_t> converter_to_utf16(UConverter* converter, std::string_view input,
                                              char16_t* target, std::size_t room) {
  if (converter == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const char* source = input.data();
  UChar* end = target;
  // flush is true, so the end of input is treated as final rather than held for more bytes; too
  // little room makes ICU report an error and the whole call answers nothing.
  ucnv_toUnicode(converter, &end, target + room, &source, input.data() + input.size(), nullptr,
                 true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::size_t>(end - target);
}

std::optional<std::size_t> converter_from_utf16(UConverter* converter, std::u16string_view input,
                                                char* target, std::size_t room) {
  if (converter == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const UChar* source = input.data();
  char* end = target;
  ucnv_fromUnicode(converter, &end, target + room, &source, input.data() + input.size(), nullptr,
                   true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::size_t>(end - target);
}

std::optional<std::size_t> convert_to_utf16(unsigned table, std::string_view input,
                                            char16_t* target, std::size_t room) {
  // Every table but CP_UTF8 is taken as GBK, as table_of answers for the known pages.
  if (table == CP_UTF8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strFromUTF8WithSub(target, static_cast<int32_t>(room), &written, input.data(),
                         static_cast<int32_t>(input.size()), 0xFFFD, nullptr, &status);
    // ICU still stores the full needed length in written when room is short, but it also reports
    // overflow, so the call answers nothing.
    if (U_FAILURE(status)) return std::nullopt;
    return static_cast<std::size_t>(written);
  }
  return converter_to_utf16(gbk_converter(), input, target, room);
}

std::optional<std::size_t> convert_from_utf16(unsigned table, std::u16string_view input,
                                              char* target, std::size_t room) {
  if (table == CP_UTF8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8WithSub(target, static_cast<int32_t>(room), &written, input.data(),
                       static_cast<int32_t>(input.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return static_cast<std::size_t>(written);
  }
  return converter_from_utf16(gbk_converter(), input, target, room);
}

void compose_marks(std::u16string_view input, std::u16string& output) {
  output.clear();
  // Fetched once under the language's thread-safe initialisation, which also orders ICU's lazy
  // set-up of the instance before its use on any other thread.
  static const icu::Normalizer2* const nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  // Without an NFC instance the loop never runs and the final append copies the input unchanged.
  UErrorCode status = nfc != nullptr ? U_ZERO_ERROR : U_INTERNAL_PROGRAM_ERROR;
  std::size_t i = 0;
  while (U_SUCCESS(status) && i < input.size()) {
    // Text that is already composed, as nearly all text is, is taken as it stands up to the
    // character before the first one that might compose.
    const icu::UnicodeString rest(false, input.data() + i, static_cast<int32_t>(input.size() - i));
    const auto stable = static_cast<std::size_t>(nfc->spanQuickCheckYes(rest, status));
    if (U_FAILURE(status)) break;
    output.append(input.substr(i, stable));
    i += stable;
    if (i == input.size()) return;
    // Example: for "a", "e", U+0301 the stable span is "a", and the cluster is "e" with its mark,
    // which normalises to U+00E9.
    const std::size_t base_end = end_of_character(input, i);
    const std::size_t end = end_of_marks(input, base_end);
    const std::u16string_view cluster = input.substr(i, end - i);
    icu::UnicodeString composed;
    // Only a base followed by at least one mark is normalised; a lone base, or a failed
    // normalisation, is copied as it stands with status cleared, so one bad cluster does not stop
    // the text. Either way i moves past at least the base, so the loop always advances.
    if (end > base_end) {
      composed = nfc->normalize(
          icu::UnicodeString(false, cluster.data(), static_cast<int32_t>(cluster.size())), status);
    }
    if (end > base_end && U_SUCCESS(status)) {
      output.append(composed.getBuffer(), static_cast<std::size_t>(composed.length()));
    } else {
      status = U_ZERO_ERROR;
      output.append(cluster);
    }
    i = end;
  }
  // After an ICU failure the untouched remainder is appended as it stands; otherwise this appends
  // nothing.
  output.append(input.substr(i));
}
