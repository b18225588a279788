// The document model: what each kind of element hands out, member lookup and
// order, and that copies never share state.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/Array.h"
#include "json/Exception.h"
#include "json/Object.h"

namespace {

using json::Array;
using json::Boolean;
using json::Null;
using json::Number;
using json::Object;
using json::String;
using json::UnknownElement;

// '1' when `element` casts to KindT, '0' when the cast throws "Bad cast".
// A const element is cast to a const reference.
template <typename KindT, typename ElementT>
char Cast(ElementT& element)
{
    using Target = std::conditional_t<std::is_const_v<ElementT>, const KindT, KindT>;
    try {
        // The cast's result is discarded; only whether it throws matters.
        static_cast<void>(static_cast<Target&>(element));
        return '1';
    } catch (const json::Exception& e) {
        // Any other message would mean the failure came from somewhere other than the kind check.
        EXPECT_STREQ(e.what(), "Bad cast");
        return '0';
    }
}

// The kinds the element casts to, in the order Object, Array, Number, Boolean, String, Null.
template <typename ElementT>
std::string Casts(ElementT& element)
{
    // The braced list of six chars builds the string; for example, a Number gives 001000.
    return {Cast<Object>(element), Cast<Array>(element),  Cast<Number>(element),
            Cast<Boolean>(element), Cast<String>(element), Cast<Null>(element)};
}

std::vector<std::string> Names(const Object& object)
{
    std::vector<std::string> names;
    // Iterating an Object yields its members in order, so this list shows insertion order.
    for (const Object::Member& member : object)
        names.push_back(member.name);
    return names;
}

}  // namespace

TEST(JsonElement, CastsSucceedForTheKindHeldOnly)
{
    // A default-constructed element casts only to Null, just like an explicit Null.
    const struct {
        const char* kind;
        UnknownElement element;
        std::string casts;
    } cases[] = {
        {"object", Object(), "100000"},   {"array", Array(), "010000"},
        {"number", Number(1.5), "001000"}, {"boolean", Boolean(true), "000100"},
        {"string", String("x"), "000010"}, {"null", Null(), "000001"},
        {"default", UnknownElement(), "000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Casts(c.element), c.casts) << c.kind;
        // The loop variable is const, so a non-const copy is needed to exercise the non-const cast
        // operators.
        UnknownElement writable = c.element;
        EXPECT_EQ(Casts(writable), c.casts) << c.kind;
    }
}

TEST(JsonElement, CastsHandOutTheHeldValueItself)
{
    UnknownElement number = Number(1.5);
    EXPECT_EQ(static_cast<const Number&>(number).Value(), 1.5);
    // Writing through the non-const reference changes the value inside the element, which shows
    // the cast returns the stored value rather than a copy.
    static_cast<Number&>(number).Value() = -4;
    EXPECT_EQ(static_cast<const Number&>(std::as_const(number)), -4.0);

    UnknownElement text = String("ab");
    static_cast<String&>(text).Value() += "c";
    EXPECT_EQ(static_cast<const String&>(text).Value(), "abc");

    UnknownElement flag = Boolean(false);
    // Assigning a whole Boolean through the reference replaces the held value too.
    static_cast<Boolean&>(flag) = Boolean(true);
    EXPECT_TRUE(static_cast<const Boolean&>(flag).Value());
}

TEST(JsonElement, CopiesAreDeepAndAssignmentFromInsideItselfIsSafe)
{
    Object inner;
    inner["value"] = Number(1);
    Object outer;
    // Indexing adds a Null member for inner, and assigning an Object replaces it with a copy of
    // inner.
    outer["inner"] = inner;
    outer["list"] = Array();
    // The same inner object is also placed inside an array, so the deep copy is checked through
    // both an Object level and an Array level.
    static_cast<Array&>(outer["list"]).Insert(inner);

    UnknownElement original = outer;
    UnknownElement copy = original;
    // Both nested values in the copy are set, to 2 and 3; the original must still hold 1 in both
    // places.
    static_cast<Number&>(static_cast<Object&>(static_cast<Object&>(copy)["inner"])["value"]).Value() = 2;
    static_cast<Number&>(static_cast<Object&>(static_cast<Array&>(static_cast<Object&>(copy)["list"])[0])["value"])
        .Value() = 3;
    const Object& kept = original;
    EXPECT_EQ(static_cast<const Number&>(static_cast<const Object&>(kept["inner"])["value"]).Value(), 1);
    EXPECT_EQ(
        static_cast<const Number&>(static_cast<const Object&>(static_cast<const Array&>(kept["list"])[0])["value"])
            .Value(),
        1);

    // The source lives inside the element it is assigned to.
    copy = static_cast<Object&>(copy)["inner"];
    // The inner object assigned over its own container held 2, and that value survives because it
    // was cloned before the container was replaced.
    EXPECT_EQ(static_cast<const Number&>(static_cast<const Object&>(copy)["value"]).Value(), 2);
    UnknownElement moved = original;
    // Move-assigns from a member of the target itself: the pointer is taken from the member before
    // the old Object is destroyed, which leaves the one-element array.
    moved = std::move(static_cast<Object&>(moved)["list"]);
    EXPECT_EQ(static_cast<const Array&>(moved).Size(), 1u);
}

TEST(JsonElement, AMovedFromElementIsNullAndUsableAgain)
{
    UnknownElement source = String("text");
    const UnknownElement target = std::move(source);
    EXPECT_EQ(static_cast<const String&>(target).Value(), "text");
    // A moved-from element behaves as Null through the const casts.
    EXPECT_EQ(Casts(std::as_const(source)), "000001");
    const UnknownElement copyOfMovedFrom = source;
    EXPECT_EQ(Casts(copyOfMovedFrom), "000001");
    // The non-const casts turn the empty element into a real Null and still see only Null.
    EXPECT_EQ(Casts(source), "000001");
    source = Number(3);
    EXPECT_EQ(static_cast<const Number&>(source).Value(), 3);
}

TEST(JsonObject, MembersKeepInsertionOrderAndUniqueNames)
{
    Object object;
    EXPECT_TRUE(object.Empty());
    object.Insert("b", Number(1));
    object.Insert("a", String("x"));
    // Non-const lookup of a missing name appends it, so c comes after b and a.
    object["c"] = Boolean(true);
    EXPECT_EQ(Names(object), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(object.Size(), 3u);

    try {
        // The second Insert of a must throw and leave the first value untouched.
        object.Insert("a", Number(2));
        ADD_FAILURE() << "a second member a was accepted";
    } catch (const json::Exception& e) {
        EXPECT_STREQ(e.what(), "Object member already exists: a");
    }
    EXPECT_EQ(static_cast<const String&>(object["a"]).Value(), "x");

    object["b"] = Null();
    EXPECT_EQ(Names(object), (std::vector<std::string>{"b", "a", "c"})) << "assigning keeps the place";
    ASSERT_NE(object.Find("c"), nullptr);
    // Find and non-const indexing return the same element address for an existing name.
    EXPECT_EQ(object.Find("c"), &object["c"]);
    EXPECT_EQ(object.Find("C"), nullptr) << "names are compared as bytes";
}

TEST(JsonObject, LookupOfAMissingNameThrowsWhenConstAndAddsNullOtherwise)
{
    Object object;
    object.Insert("userId", String("u"));
    try {
        static_cast<void>(std::as_const(object)["result"]);
        ADD_FAILURE() << "const lookup found a missing member";
    } catch (const json::Exception& e) {
        EXPECT_STREQ(e.what(), "Object member not found: result");
    }
    EXPECT_EQ(object.Size(), 1u) << "const lookup adds nothing";

    // Non-const lookup adds result as Null at the end, and a Number cast of it then throws.
    UnknownElement& result = object["result"];
    EXPECT_EQ(Names(object), (std::vector<std::string>{"userId", "result"}));
    EXPECT_EQ(Casts(result), "000001");
    EXPECT_THROW(static_cast<void>(static_cast<const Number&>(object["result"])), json::Exception);
}

TEST(JsonArray, InsertAppendsAndIndexesAreChecked)
{
    Array array;
    EXPECT_TRUE(array.Empty());
    for (int i = 0; i < 100; ++i)
        array.Insert(Number(i));
    ASSERT_EQ(array.Size(), 100u);
    double expected = 0;
    for (const UnknownElement& element : array)
        EXPECT_EQ(static_cast<const Number&>(element).Value(), expected++);
    static_cast<Number&>(array[99]).Value() = -1;
    EXPECT_EQ(static_cast<const Number&>(std::as_const(array)[99]).Value(), -1);
    try {
        // Index 100 is one past the last valid index, 99.
        static_cast<void>(array[100]);
        ADD_FAILURE() << "index 100 of 100 elements was accepted";
    } catch (const json::Exception& e) {
        EXPECT_STREQ(e.what(), "Array index out of range: 100");
    }
}
