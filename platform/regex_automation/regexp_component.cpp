/*
 * Builds the regular-expression automation object and the read-only objects of a search's result.
 * RegexpObject keeps the pattern and options that writes set; Execute hands them with the subject
 * to regexp_execute and wraps the answer in one immutable RegexpMatches. The collection, each
 * match and each group collection hold that block by shared pointer together with an index, so
 * reading a result never goes back to the engine object. Replace hands the same state to
 * regexp_replace and answers a plain string.
 */
#include "platform/regex_automation/regexp_component.h"

#include "platform/regex_automation/regexp_engine.h"

namespace {

using SharedMatches = std::shared_ptr<const RegexpMatches>;

// The 0-based index that `arguments` name, when it is below `count`.
std::optional<std::size_t> index_argument(Arguments arguments, std::size_t count) {
  // Exactly one argument, converted as an integer: with count 3, 0 to 2 are taken, while 3, -1 and
  // true (which converts to -1) are refused.
  if (arguments.size() != 1) return std::nullopt;
  const auto index = variant_to_integer(arguments[0]);
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= count) return std::nullopt;
  return static_cast<std::size_t>(*index);
}

// Writes and method calls are refused by the read-only objects of a search's result.
class ReadOnlyObject : public AutomationObject {
 public:
  // Every write is refused; get stays for each subclass to answer.
  bool put(std::u16string_view, const Variant&) override { return false; }
};

class SubMatchesObject : public ReadOnlyObject {
 public:
  SubMatchesObject(SharedMatches matches, std::size_t match)
      : matches_(std::move(matches)), match_(match) {}

  std::optional<Variant> get(std::u16string_view name, Arguments arguments) override {
    if (same_name(name, u"Count") && arguments.empty()) {
      return static_cast<std::int32_t>(matches_->group_count);
    }
    if (same_name(name, u"Item")) {
      const auto index = index_argument(arguments, matches_->group_count);
      if (!index) return std::nullopt;
      // Item 0 is group 1, as group 0 is the whole match.
      const std::size_t group = *index + 1;
      // A negative start marks a group that took no part; it answers an empty value rather than an
      // empty string.
      if (matches_->start(match_, group) < 0) return Variant();
      return std::u16string(matches_->text(match_, group));
    }
    return std::nullopt;
  }

 private:
  SharedMatches matches_;
  std::size_t match_;
};

class MatchObject : public ReadOnlyObject {
 public:
  MatchObject(SharedMatches matches, std::size_t match)
      : matches_(std::move(matches)), match_(match) {}

  std::optional<Variant> get(std::u16string_view name, Arguments arguments) override {
    if (!arguments.empty()) return std::nullopt;
    if (same_name(name, u"Value")) return std::u16string(matches_->text(match_));
    if (same_name(name, u"FirstIndex")) return matches_->start(match_);
    // In UTF-16 units of the subject: a match from 4 to 7 gives FirstIndex 4 and Length 3.
    if (same_name(name, u"Length")) return matches_->end(match_) - matches_->start(match_);
    if (same_name(name, u"SubMatches")) {
      // Each read makes a new group collection over the same shared matches.
      return ObjectRef(std::make_shared<SubMatchesObject>(matches_, match_));
    }
    return std::nullopt;
  }

 private:
  SharedMatches matches_;
  std::size_t match_;
};

class MatchCollectionObject : public ReadOnlyObject {
 public:
  explicit MatchCollectionObject(SharedMatches matches) : matches_(std::move(matches)) {}

  const SharedMatches& matches() const { return matches_; }

  std::optional<Variant> get(std::u16string_view name, Arguments arguments) override {
    if (same_name(name, u"Count") && arguments.empty()) {
      return static_cast<std::int32_t>(matches_->count());
    }
    if (same_name(name, u"Item")) {
      const auto index = index_argument(arguments, matches_->count());
      if (!index) return std::nullopt;
      return ObjectRef(std::make_shared<MatchObject>(matches_, *index));
    }
    return std::nullopt;
  }

 private:
  SharedMatches matches_;
};

class RegexpObject : public AutomationObject {
 public:
  bool put(std::u16string_view name, const Variant& value) override {
    if (same_name(name, u"Pattern")) {
      // Any value variant_to_string takes is a pattern, an integer among them; the pattern is
      // compiled only when Execute or Replace runs.
      auto pattern = variant_to_string(value);
      if (!pattern) return false;
      pattern_ = std::move(*pattern);
      return true;
    }
    bool* option = option_named(name);
    if (!option) return false;
    // An option takes what variant_to_bool takes, so 5 sets it and a string is refused.
    const auto truth = variant_to_bool(value);
    if (!truth) return false;
    *option = *truth;
    return true;
  }

  std::optional<Variant> get(std::u16string_view name, Arguments arguments) override {
    // These two take arguments, so they are matched before the no-argument rule below.
    if (same_name(name, u"Execute")) return execute(arguments);
    if (same_name(name, u"Replace")) return replace(arguments);
    if (!arguments.empty()) return std::nullopt;
    if (same_name(name, u"Pattern")) return pattern_;
    if (bool* option = option_named(name)) return *option;
    return std::nullopt;
  }

 private:
  // Answers a pointer into options_, so put and get share this one table of names.
  bool* option_named(std::u16string_view name) {
    if (same_name(name, u"IgnoreCase")) return &options_.ignore_case;
    if (same_name(name, u"Multiline")) return &options_.multiline;
    if (same_name(name, u"Global")) return &options_.global;
    return nullptr;
  }

  std::optional<Variant> execute(Arguments arguments) {
    if (arguments.size() != 1) return std::nullopt;
    // A shared subject, a page for instance, is searched where it stands.
    auto subject = variant_to_shared_string(arguments[0]);
    if (!subject) return std::nullopt;
    auto matches = regexp_execute(pattern_, options_, std::move(subject));
    // Nothing when the engine refuses the pattern or the subject is too long for 32-bit offsets.
    if (!matches) return std::nullopt;
    return ObjectRef(std::make_shared<MatchCollectionObject>(
        std::make_shared<const RegexpMatches>(std::move(*matches))));
  }

  std::optional<Variant> replace(Arguments arguments) {
    if (arguments.size() != 2) return std::nullopt;
    const auto subject = variant_to_string(arguments[0]);
    const auto replacement = variant_to_string(arguments[1]);
    if (!subject || !replacement) return std::nullopt;
    auto replaced = regexp_replace(pattern_, options_, *subject, *replacement);
    if (!replaced) return std::nullopt;
    return std::move(*replaced);
  }

  std::u16string pattern_;
  RegexpOptions options_;
};

}  // namespace

ObjectRef create_regexp_object() {
  return std::make_shared<RegexpObject>();
}

std::shared_ptr<const RegexpMatches> matches_behind(const ObjectRef& match_collection) {
  // Only collections answered by Execute pass the cast; an empty reference or any other object
  // gives null.
  const auto* collection = dynamic_cast<const MatchCollectionObject*>(match_collection.get());
  return collection ? collection->matches() : nullptr;
}
