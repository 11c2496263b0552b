/*
 * Carries out the member access and value conversions that the automation header declares. The
 * access helpers refuse an empty reference and turn a std::bad_alloc from the object into the same
 * failure as a missing member, so no exception reaches the caller. Each conversion takes the
 * alternatives it can, one by one, and answers nothing for an object; variant_to_shared_string
 * builds on variant_to_string.
 */
#include "platform/regex_automation/automation.h"

#include <algorithm>
#include <bit>
#include <new>

#include "text/ascii_case.h"

bool same_name(std::u16string_view left, std::u16string_view right) {
  return std::ranges::equal(left, right, {}, fold_ascii<char16_t>, fold_ascii<char16_t>);
}

bool put_property(const ObjectRef& object, std::u16string_view name, const Variant& value) {
  if (!object) return false;
  try {
    return object->put(name, value);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::optional<Variant> get_property(const ObjectRef& object, std::u16string_view name,
                                    Arguments arguments) {
  if (!object) return std::nullopt;
  try {
    return object->get(name, arguments);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Variant> call_method(const ObjectRef& object, std::u16string_view name,
                                   Arguments arguments) {
  // A method call and a property read share one dispatch, so a call is a get with arguments.
  return get_property(object, name, arguments);
}

std::optional<bool> variant_to_bool(const Variant& value) {
  if (std::holds_alternative<std::monostate>(value)) return false;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth;
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number != 0;
  return std::nullopt;
}

std::optional<std::int32_t> variant_to_integer(const Variant& value) {
  if (std::holds_alternative<std::monostate>(value)) return 0;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? -1 : 0;
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
  return std::nullopt;
}

std::optional<std::u16string> variant_to_string(const Variant& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::u16string();
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? u"True" : u"False";
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    // to_string yields only ASCII digits and a minus sign, so widening each char keeps the text:
    // -42 becomes u"-42".
    const std::string digits = std::to_string(*number);
    return std::u16string(digits.begin(), digits.end());
  }
  if (const auto* string = std::get_if<std::u16string>(&value)) return *string;
  if (const auto* bytes = std::get_if<Bytes>(&value)) {
    // Two bytes make one unit; with five bytes, the first four give two units and the fifth is
    // added on its own below.
    const std::size_t whole_units = bytes->size() / 2;
    std::u16string units;
    // Here the bytes already lie in memory as little-endian units, so they are copied in one step.
    if constexpr (std::endian::native == std::endian::little) {
      // Copied as they stand, without first zero-filling a subject's worth of units.
      if (whole_units != 0)
        units.assign(reinterpret_cast<const char16_t*>(bytes->data()), whole_units);
    } else {
      units.resize(whole_units);
      for (std::size_t i = 0; i < whole_units; ++i) {
        // Low byte first: the bytes 0x41, 0x00 give the unit 0x0041.
        units[i] = static_cast<char16_t>((*bytes)[2 * i] | (*bytes)[2 * i + 1] << 8);
      }
    }
    if (bytes->size() % 2 != 0) units.push_back(bytes->back());
    return units;
  }
  // An empty shared reference falls through to nothing, as an object does.
  if (const auto* shared = std::get_if<SharedString>(&value); shared && *shared) return **shared;
  return std::nullopt;
}

SharedString variant_to_shared_string(const Variant& value) {
  // A shared string comes back as the same reference, so its text is not copied; an empty one
  // stays empty.
  if (const auto* shared = std::get_if<SharedString>(&value)) return *shared;
  auto string = variant_to_string(value);
  if (!string) return nullptr;
  return std::make_shared<const std::u16string>(std::move(*string));
}
