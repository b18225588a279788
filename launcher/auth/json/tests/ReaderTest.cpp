// Reading documents: what is accepted and how it comes out, and for every
// refusal the message and where in the input it points.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "json/Array.h"
#include "json/ConstVisitor.h"
#include "json/Reader.h"

namespace {

using json::Reader;

// A tree as text, to compare whole documents: strings are shown as their raw
// bytes, numbers with enough digits to tell any two apart.
class Dump : public json::ConstVisitor {
public:
    std::string text;

    void Visit(const json::Object& object) override
    {
        text += '{';
        // Every member and element is followed by a comma, including the last, so {"a":1} dumps as
        // {a:1,} and an empty object as {}.
        for (const json::Object::Member& member : object) {
            text += member.name + ':';
            member.element.Accept(*this);
            text += ',';
        }
        text += '}';
    }
    void Visit(const json::Array& array) override
    {
        text += '[';
        for (const json::UnknownElement& element : array) {
            element.Accept(*this);
            text += ',';
        }
        text += ']';
    }
    void Visit(const json::Number& number) override
    {
        char buffer[32];
        // %.17g prints enough significant digits that two different doubles never print the same;
        // for example, 0.1 shows as 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", number.Value());
        text += buffer;
    }
    void Visit(const json::Boolean& boolean) override { text += boolean.Value() ? "true" : "false"; }
    // Quotes are added around the raw bytes without escaping, so a string holding a quote or NUL
    // dumps those bytes unchanged.
    void Visit(const json::String& string) override { text += '"' + string.Value() + '"'; }
    void Visit(const json::Null&) override { text += "null"; }
};

std::string Read(const std::string& input)
{
    std::istringstream in(input);
    json::Object object;
    Reader::Read(object, in);
    Dump dump;
    // Visit is called directly because the result is an Object, not an UnknownElement to call
    // Accept on.
    dump.Visit(object);
    return dump.text;
}

// "line/column/offset"
std::string Where(const Reader::Location& location)
{
    // All three parts count from 0, so the first character of the input is 0/0/0.
    return std::to_string(location.m_nLine) + '/' + std::to_string(location.m_nLineOffset) + '/' +
           std::to_string(location.m_nDocOffset);
}

// Nested("[", "]", 3) gives [[[]]]; the open and close texts are each repeated depth times.
std::string Nested(const std::string& open, const std::string& close, size_t depth)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += open;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

}  // namespace

TEST(JsonReader, ReadsEveryKindOfElement)
{
    // With the top object at depth 1, kMaxNestingDepth - 1 arrays inside it bring the deepest one
    // exactly to the limit. The expected dump is built from that many minus one "[" and ",]"
    // pairs, with "[]" inserted in the middle for the innermost empty array; for three arrays that
    // gives [[[],],].
    constexpr size_t kDeepest = Reader::kMaxNestingDepth - 1;
    // Numbers come out as doubles: 007 reads as 7, 1e-400 as 0, and -0 keeps its sign. Strings
    // keep their escapes resolved and their raw bytes untouched.
    const struct {
        std::string input;
        std::string dump;
    } cases[] = {
        {"{}", "{}"},
        {" \t\r\n{ \v\f}\n", "{}"},
        {R"({"n":-1.5e2,"t":true,"f":false,"z":null,"s":"x","a":[],"o":{}})",
         R"({n:-150,t:true,f:false,z:null,s:"x",a:[],o:{},})"},
        {R"({"b":1,"a":2,"c":3})", "{b:1,a:2,c:3,}"},
        {R"({"a":[1,[2,{"b":[]}],"x"],"o":{"p":{"q":null}}})", R"({a:[1,[2,{b:[],},],"x",],o:{p:{q:null,},},})"},
        {R"({"0":0,"1":-0,"2":007,"3":1E+2,"4":2.5e-1,"5":0.1,"6":1e-400})",
         "{0:0,1:-0,2:7,3:100,4:0.25,5:0.10000000000000001,6:0,}"},
        {R"({"s":"\"\\\/\b\f\n\r\t"})", "{s:\"\"\\/\b\f\n\r\t\",}"},
        // Bytes above 127, control characters and NUL are kept as they are.
        {std::string("{\"\xe5\x90\x8d\":\"\xe3\x81\x82\x01\x7f\xff\0\n\"}", 18),
         std::string("{\xe5\x90\x8d:\"\xe3\x81\x82\x01\x7f\xff\0\n\",}", 17)},
        {R"({ "k" : "" , "":1 })", R"({k:"",:1,})"},
        // As deep as allowed: the top object holds the arrays.
        {"{\"a\":" + Nested("[", "]", kDeepest) + "}",
         "{a:" + Nested("[", ",]", kDeepest - 1).insert(kDeepest - 1, "[]") + ",}"},
    };
    for (const auto& c : cases) {
        try {
            // Catching here reports the refused input and continues with the remaining cases.
            EXPECT_EQ(Read(c.input), c.dump) << c.input;
        } catch (const json::Exception& e) {
            ADD_FAILURE() << c.input << ": " << e.what();
        }
    }
}

TEST(JsonReader, RefusalsSayWhatAndWhere)
{
    // kMaxNestingDepth arrays inside the top object put the last one at kMaxNestingDepth + 1, one
    // past the limit, and the expected locations are those of that last opening bracket.
    const std::string deepArrays = "{\"a\":" + Nested("[", "]", Reader::kMaxNestingDepth) + "}";
    // Here the top object counts too, so kMaxNestingDepth + 1 objects exceed the limit by one.
    const std::string deepObjects = Nested("{\"a\":", "}", Reader::kMaxNestingDepth + 1);
    // Each parse case names the token the parser stopped at. For {"a":1 "b":2}, the string token b
    // spans offsets 7 to 10 including its quotes, while its text is just b.
    const struct {
        std::string input;
        bool scan;  // a ScanException with one location, else a ParseException
        std::string message;
        std::string begin;  // line/column/offset, all from 0
        std::string end;    // ParseException only
    } cases[] = {
        {"", false, "Unexpected end of token stream", "0/0/0", "0/0/0"},
        {" \n\t ", false, "Unexpected end of token stream", "0/0/0", "0/0/0"},
        {R"({"a":1)", false, "Unexpected end of token stream", "0/5/5", "0/6/6"},
        {"[1]", false, "Unexpected token: [", "0/0/0", "0/1/1"},
        {R"("text")", false, "Unexpected token: text", "0/0/0", "0/6/6"},
        {"{}{}", false, "Expected End of token stream; found {", "0/2/2", "0/3/3"},
        {"{} 1", false, "Expected End of token stream; found 1", "0/3/3", "0/4/4"},
        {R"({"a":1,"a":2})", false, "Duplicate object member token: a", "0/7/7", "0/10/10"},
        {R"({"a":1,})", false, "Unexpected token: }", "0/7/7", "0/8/8"},
        {R"({"a":[1,]})", false, "Unexpected token: ]", "0/8/8", "0/9/9"},
        {R"({"a" 1})", false, "Unexpected token: 1", "0/5/5", "0/6/6"},
        {R"({"a":})", false, "Unexpected token: }", "0/5/5", "0/6/6"},
        {R"({"a":1 "b":2})", false, "Unexpected token: b", "0/7/7", "0/10/10"},
        {R"({1:2})", false, "Unexpected token: 1", "0/1/1", "0/2/2"},
        {R"({"a":1.2.3})", false, "Unexpected character in NUMBER token: .", "0/5/5", "0/10/10"},
        {R"({"a":1-})", false, "Unexpected character in NUMBER token: -", "0/5/5", "0/7/7"},
        {R"({"a":-})", false, "Unexpected character in NUMBER token: -", "0/5/5", "0/6/6"},
        {R"({"a":1e})", false, "Unexpected character in NUMBER token: 1", "0/5/5", "0/7/7"},
        // Too large for a double: refused rather than read as infinity.
        {R"({"a":1e999})", false, "Unexpected character in NUMBER token: 1", "0/5/5", "0/10/10"},
        {deepArrays, false, "Nesting too deep", "0/516/516", "0/517/517"},
        {deepObjects, false, "Nesting too deep", "0/2560/2560", "0/2561/2561"},
        {R"({"a":tru})", true, "Expected string: true", "0/9/9", ""},
        {R"({"a":tru)", true, "Expected string: true", "0/8/8", ""},
        {R"({"a":nul1})", true, "Expected string: null", "0/9/9", ""},
        {R"({"a":"\u0041"})", true, "Unrecognized escape sequence found in string: \\u", "0/8/8", ""},
        {R"({"a":"x)", true, "Expected string: \"", "0/7/7", ""},
        {R"({"a":"x\)", true, "Expected string: \"", "0/8/8", ""},
        {R"({"a":@})", true, "Unexpected character in stream: @", "0/5/5", ""},
        {R"({"a":+1})", true, "Unexpected character in stream: +", "0/5/5", ""},
        // Lines and columns restart at every line feed, also inside strings;
        // a carriage return is an ordinary character.
        {"{\n  \"a\":\n\t1,\n  \"b\": ?}", true, "Unexpected character in stream: ?", "3/7/20", ""},
        {"{\"a\":\"x\ny\",\n @}", true, "Unexpected character in stream: @", "2/1/13", ""},
        {"{\r\n\r@", true, "Unexpected character in stream: @", "1/1/4", ""},
        // The whole input is scanned before parsing starts.
        {"[] @", true, "Unexpected character in stream: @", "0/3/3", ""},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters name a case, because the nesting inputs run to thousands of
        // characters.
        const std::string name = c.input.substr(0, 40);
        try {
            Read(c.input);
            ADD_FAILURE() << name << ": accepted";
        } catch (const Reader::ScanException& e) {
            EXPECT_TRUE(c.scan) << name << ": scan error " << e.what();
            EXPECT_EQ(e.what(), c.message) << name;
            EXPECT_EQ(Where(e.m_locError), c.begin) << name;
        } catch (const Reader::ParseException& e) {
            EXPECT_FALSE(c.scan) << name << ": parse error " << e.what();
            EXPECT_EQ(e.what(), c.message) << name;
            // Parse errors report both ends of the offending token, taken from the token itself.
            EXPECT_EQ(Where(e.m_locTokenBegin), c.begin) << name;
            EXPECT_EQ(Where(e.m_locTokenEnd), c.end) << name;
        }
    }
}

// Deep enough that parsing it all by recursion would overflow the stack.
TEST(JsonReader, HostileNestingIsRefusedWithoutExhaustingTheStack)
{
    // Three inputs: arrays in an object, objects alone, and arrays that are never closed. The last
    // one shows that depth is refused before the missing closers are noticed.
    for (const std::string& input : {"{\"a\":" + Nested("[", "]", 100'000) + "}",
                                     Nested("{\"a\":", "}", 100'000), "{\"a\":" + Nested("[", "", 100'000)}) {
        try {
            Read(input);
            ADD_FAILURE() << "accepted";
        } catch (const Reader::ParseException& e) {
            // The depth check stops the recursion at the limit, long before 100'000 levels are
            // reached.
            EXPECT_STREQ(e.what(), "Nesting too deep");
        }
    }
}

TEST(JsonReader, TheObjectChangesOnlyWhenTheWholeDocumentWasRead)
{
    json::Object object;
    object["old"] = json::Number(1);
    std::istringstream bad(R"({"new":2,"x":})");
    // The failure comes after new was already parsed, but that went into Reader's local Object, so
    // old remains.
    EXPECT_THROW(Reader::Read(object, bad), Reader::ParseException);
    ASSERT_EQ(object.Size(), 1u);
    EXPECT_NE(object.Find("old"), nullptr);

    std::istringstream good(R"({"new":2})");
    Reader::Read(object, good);
    // Move-assigning the freshly read Object replaces the previous contents entirely.
    ASSERT_EQ(object.Size(), 1u) << "a read replaces, it does not merge";
    EXPECT_EQ(static_cast<const json::Number&>(object["new"]).Value(), 2);
}

TEST(JsonReader, AnAnswerWithoutResultFailsTheNumberCast)
{
    std::istringstream in(R"({"userId":"player","token":"t"})");
    json::Object answer;
    Reader::Read(answer, in);
    // Non-const lookup of the missing result member adds a Null, which is why the size becomes 3.
    json::UnknownElement& result = answer["result"];
    EXPECT_EQ(answer.Size(), 3u);
    try {
        // Casting that Null to Number throws Bad cast instead of giving a default number.
        static_cast<void>(static_cast<const json::Number&>(result));
        ADD_FAILURE() << "a missing result read as a number";
    } catch (const json::Exception& e) {
        EXPECT_STREQ(e.what(), "Bad cast");
    }
}
