/*
 * Tests the component library's gate on object creation and the automation calls made on its
 * regular-expression object. create_object answers only while the calling thread holds an
 * initialisation, and only for one class identifier, ignoring case. get_property, put_property and
 * call_method address members by name, ignoring case; get_property and call_method answer an empty
 * optional when they fail, and failed calls leave the object's values unchanged. Match
 * collections, matches and group lists are objects reached through the same calls, and a result
 * keeps what it needs so it outlives the engine. The last test pins down the variant conversion
 * helpers.
 */
#include "platform/regex_automation/automation.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/regex_automation/component_library.h"

namespace {

// Runs `body` on a thread of its own, which starts without the component library.
template <typename Body>
void on_fresh_thread(Body body) {
  // Joining means the expectations inside body have all run before the test ends.
  std::thread thread(body);
  thread.join();
}

Variant string_of(const std::optional<Variant>& value) {
  // A failed call becomes a distinct "<failed>" string, so EXPECT_EQ reports it as a value
  // mismatch.
  return value ? *value : Variant(std::u16string(u"<failed>"));
}

ObjectRef object_of(const std::optional<Variant>& value) {
  // Gives null both for a failed call and for a value that is not an object.
  if (!value || !std::holds_alternative<ObjectRef>(*value)) return nullptr;
  return std::get<ObjectRef>(*value);
}

ObjectRef item(const ObjectRef& collection, std::int32_t index) {
  // Item takes the index as its only argument.
  const std::array<Variant, 1> arguments{index};
  return object_of(get_property(collection, u"Item", arguments));
}

class Initialised : public ::testing::Test {
 protected:
  // Each test gets an initialisation on its own thread, and the destructor releases it.
  Initialised() { CoInitialize(nullptr); }
  ~Initialised() override { CoUninitialize(); }

  ObjectRef execute(const std::u16string& pattern, const Variant& subject) {
    const ObjectRef engine = create_object(u"VBScript.RegExp");
    // With Global set, Execute collects every match instead of only the first.
    put_property(engine, u"Global", true);
    put_property(engine, u"Pattern", pattern);
    // Execute gets the subject as its single argument.
    return object_of(call_method(engine, u"Execute", std::span(&subject, 1)));
  }
};

TEST(ComponentLibrary, ObjectsAreMadeOnlyWhileTheThreadHoldsAnInitialisation) {
  // A new thread holds no initialisation, so creation fails.
  on_fresh_thread([] {
    EXPECT_EQ(create_object(u"VBScript.RegExp"), nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // Initialisations are counted: the first answers S_OK and a second on the same thread answers
    // S_FALSE.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_NE(create_object(u"VBScript.RegExp"), nullptr);
    CoUninitialize();
    EXPECT_NE(create_object(u"VBScript.RegExp"), nullptr) << "one initialisation is still held";
    CoUninitialize();
    // The second CoUninitialize brings the count to zero, so creation fails again.
    EXPECT_EQ(create_object(u"VBScript.RegExp"), nullptr);
    CoUninitialize();  // one too many changes nothing
    // After the extra release, the count starts fresh and the next initialisation answers S_OK
    // again.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  });
}

TEST(ComponentLibrary, InitialisationBelongsToOneThread) {
  CoInitialize(nullptr);
  // The main thread's initialisation does not cover the new thread.
  on_fresh_thread([] { EXPECT_EQ(create_object(u"VBScript.RegExp"), nullptr); });
  EXPECT_NE(create_object(u"VBScript.RegExp"), nullptr);
  CoUninitialize();
}

TEST_F(Initialised, OnlyTheRegularExpressionClassIsKnown) {
  EXPECT_NE(create_object(u"vbscript.regexp"), nullptr) << "identifiers ignore case";
  // Near misses, including a trailing space, are rejected; only the exact identifier works, in any
  // case.
  for (const std::u16string identifier : {u"", u"VBScript.RegExp2", u"VBScript.Dictionary",
                                          u"Scripting.FileSystemObject", u"VBScript.RegExp "}) {
    EXPECT_EQ(create_object(identifier), nullptr);
  }
}

TEST_F(Initialised, PropertiesAreWrittenAndReadByNameIgnoringCase) {
  const ObjectRef engine = create_object(u"VBScript.RegExp");
  // A new engine starts with an empty Pattern and Global false.
  EXPECT_EQ(string_of(get_property(engine, u"Pattern")), Variant(std::u16string()));
  EXPECT_EQ(string_of(get_property(engine, u"Global")), Variant(false));
  EXPECT_TRUE(put_property(engine, u"pattern", std::u16string(u"a+")));
  EXPECT_TRUE(put_property(engine, u"GLOBAL", true));
  // An integer 1 written to IgnoreCase reads back as true.
  EXPECT_TRUE(put_property(engine, u"IgnoreCase", std::int32_t{1}));
  EXPECT_EQ(string_of(get_property(engine, u"Pattern")), Variant(std::u16string(u"a+")));
  EXPECT_EQ(string_of(get_property(engine, u"global")), Variant(true));
  EXPECT_EQ(string_of(get_property(engine, u"IgnoreCase")), Variant(true));
}

TEST_F(Initialised, AMissingMemberOrARefusedValueFailsAndChangesNothing) {
  const ObjectRef engine = create_object(u"VBScript.RegExp");
  put_property(engine, u"Pattern", std::u16string(u"a.c"));
  put_property(engine, u"Multiline", true);

  // Writing an unknown member fails, as does writing an object to a boolean or string property.
  EXPECT_FALSE(put_property(engine, u"Singleline", true));
  EXPECT_FALSE(put_property(engine, u"Multiline", ObjectRef(create_object(u"VBScript.RegExp"))));
  EXPECT_FALSE(put_property(engine, u"Pattern", ObjectRef(create_object(u"VBScript.RegExp"))));
  EXPECT_FALSE(get_property(engine, u"Singleline").has_value());
  // Calls made with no arguments fail.
  EXPECT_FALSE(call_method(engine, u"Test", {}).has_value());
  EXPECT_FALSE(call_method(engine, u"Execute", {}).has_value()) << "a missing argument";

  // None of the failed writes changed a value.
  EXPECT_EQ(string_of(get_property(engine, u"Pattern")), Variant(std::u16string(u"a.c")));
  EXPECT_EQ(string_of(get_property(engine, u"Multiline")), Variant(true));
  EXPECT_EQ(string_of(get_property(engine, u"IgnoreCase")), Variant(false));
  EXPECT_EQ(string_of(get_property(engine, u"Global")), Variant(false));

  // A null object fails reads and writes.
  EXPECT_FALSE(put_property(nullptr, u"Pattern", std::u16string(u"x")));
  EXPECT_FALSE(get_property(nullptr, u"Pattern").has_value());
}

TEST_F(Initialised, AMatchCollectionReadsCountItemsAndGroups) {
  // Positions count UTF-16 units: the CJK character before the digits is unit 0, so "1-" is found
  // at 1 and "2x-" at 3.
  const ObjectRef matches = execute(u"(\\d)(x)?-", std::u16string(u"中1-2x-"));
  ASSERT_NE(matches, nullptr);
  EXPECT_EQ(string_of(get_property(matches, u"Count")), Variant(std::int32_t{2}));

  const ObjectRef second = item(matches, 1);
  EXPECT_EQ(string_of(get_property(second, u"Value")), Variant(std::u16string(u"2x-")));
  EXPECT_EQ(string_of(get_property(second, u"FirstIndex")), Variant(std::int32_t{3}));
  EXPECT_EQ(string_of(get_property(second, u"Length")), Variant(std::int32_t{3}));

  // The first match's groups are "1" and the optional "(x)", which took no part.
  const ObjectRef first_groups = object_of(get_property(item(matches, 0), u"SubMatches"));
  EXPECT_EQ(string_of(get_property(first_groups, u"Count")), Variant(std::int32_t{2}));
  EXPECT_EQ(string_of(get_property(first_groups, u"Item", std::array{Variant(std::int32_t{0})})),
            Variant(std::u16string(u"1")));
  EXPECT_EQ(string_of(get_property(first_groups, u"Item", std::array{Variant(std::int32_t{1})})),
            Variant())
      << "a group that took no part is empty";

  // The collection and the groups both hold two items, so indexes -1, 2 and 1000 all fail.
  for (const std::int32_t outside : {-1, 2, 1000}) {
    EXPECT_EQ(item(matches, outside), nullptr);
    EXPECT_FALSE(get_property(first_groups, u"Item", std::array{Variant(outside)}).has_value());
  }
  // Count is read-only, and the failed write leaves it at 2.
  EXPECT_FALSE(put_property(matches, u"Count", std::int32_t{5}));
  EXPECT_EQ(string_of(get_property(matches, u"Count")), Variant(std::int32_t{2}));
}

TEST_F(Initialised, ASharedSubjectIsSearchedAsItsStringIsAndAnEmptyReferenceIsNone) {
  // A shared subject is searched the same way as a plain string; the second match "2-" starts at
  // unit 3.
  const ObjectRef matches =
      execute(u"(\\d)-", SharedString(std::make_shared<const std::u16string>(u"中1-2-")));
  ASSERT_NE(matches, nullptr);
  EXPECT_EQ(string_of(get_property(matches, u"Count")), Variant(std::int32_t{2}));
  EXPECT_EQ(string_of(get_property(item(matches, 1), u"FirstIndex")), Variant(std::int32_t{3}));
  // An empty shared reference gives no match collection.
  EXPECT_EQ(execute(u"a", SharedString()), nullptr);
}

TEST_F(Initialised, ASubjectGivenAsBytesIsReadAsLittleEndianUnits) {
  // "a中a" and a trailing zero unit.
  const Bytes units{0x61, 0x00, 0x2D, 0x4E, 0x61, 0x00, 0x00, 0x00};
  // Each pair of bytes is one unit, low byte first, so the match starts at unit 1, the second
  // pair.
  const ObjectRef matches = execute(u"\\u4E2Da", units);
  ASSERT_NE(matches, nullptr);
  EXPECT_EQ(string_of(get_property(matches, u"Count")), Variant(std::int32_t{1}));
  EXPECT_EQ(string_of(get_property(item(matches, 0), u"FirstIndex")), Variant(std::int32_t{1}));
}

TEST_F(Initialised, ResultsLiveAsLongAsAReferenceToThemDoes) {
  // The weak pointer watches the engine without keeping it alive.
  std::weak_ptr<AutomationObject> engine_seen;
  ObjectRef groups;
  {
    ObjectRef engine = create_object(u"VBScript.RegExp");
    engine_seen = engine;
    put_property(engine, u"Pattern", std::u16string(u"b(.)"));
    const Variant subject = std::u16string(u"abcd");
    ObjectRef matches = object_of(call_method(engine, u"Execute", std::span(&subject, 1)));
    ObjectRef match = item(matches, 0);
    groups = object_of(get_property(match, u"SubMatches"));
    // A second reference keeps the engine alive when the first one is reset.
    ObjectRef held_again = engine;
    engine.reset();
    EXPECT_FALSE(engine_seen.expired()) << "a second reference keeps the engine";
  }
  EXPECT_TRUE(engine_seen.expired()) << "the last reference released the engine";
  // The engine, the collection, the match and the subject's variant are gone; the groups are not.
  EXPECT_EQ(string_of(get_property(groups, u"Item", std::array{Variant(std::int32_t{0})})),
            Variant(std::u16string(u"c")));
}

TEST(VariantConversions, FollowThePlatformsRules) {
  // An empty variant is false, a nonzero integer is true, and a string is not converted.
  EXPECT_EQ(variant_to_bool(Variant()), false);
  EXPECT_EQ(variant_to_bool(std::int32_t{-1}), true);
  EXPECT_EQ(variant_to_bool(std::u16string(u"True")), std::nullopt);
  // Converting true to an integer gives -1, and bytes do not convert to an integer.
  EXPECT_EQ(variant_to_integer(true), -1);
  EXPECT_EQ(variant_to_integer(Bytes{1}), std::nullopt);
  EXPECT_EQ(variant_to_string(std::int32_t{-42}), u"-42");
  EXPECT_EQ(variant_to_string(Variant()), u"");
  EXPECT_EQ(variant_to_string(Bytes{0x41, 0x00, 0x42}), std::u16string(u"AB"))
      << "an odd last byte is a unit of its own";
  // Object references and empty shared strings have no string form.
  EXPECT_EQ(variant_to_string(ObjectRef()), std::nullopt);
  const auto shared = std::make_shared<const std::u16string>(u"ab");
  EXPECT_EQ(variant_to_string(shared), u"ab");
  EXPECT_EQ(variant_to_string(SharedString()), std::nullopt);
  EXPECT_EQ(variant_to_shared_string(shared), shared) << "shared as it is, not copied";
  EXPECT_EQ(*variant_to_shared_string(Bytes{0x41, 0x00, 0x42}), u"AB");
  EXPECT_EQ(variant_to_shared_string(ObjectRef()), nullptr);
}

}  // namespace
