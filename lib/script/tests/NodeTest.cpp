/*
 * Tests reading and writing Lua values through the dotted paths that DirectoryContext::Find turns
 * into Node objects. The fixture runs chunks into one context and then looks values up by path.
 * The tests cover missing values, tables created or replaced by setters, type conversions, number
 * keys in paths, lookups that must see writes made between them, and the node pool that Find draws
 * from.
 */
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "script/DirectoryContext.h"

using namespace Mirev::Script;
using Mirev::SmartPointer::SharedPtr;

namespace {

class Paths : public ::testing::Test {
protected:
    SharedPtr<DirectoryContext> context = DirectoryContext::Create();
    // The ASSERT returns from this helper only, so a failing chunk marks the test failed but the
    // caller goes on.
    void Run(const std::string& chunk) { ASSERT_EQ(context->RunBuffer(chunk.data(), chunk.size(), "chunk"), kSucceeded); }
    SharedPtr<Node> At(const std::string& path) { return context->Find(path); }
};

}  // namespace

TEST_F(Paths, MissingValuesReadAsNothing)
{
    auto width = At("Ini.Windows.Width");
    EXPECT_EQ(width->GetInteger(), 0);
    EXPECT_FALSE(width->GetBoolean());
    EXPECT_EQ(width->GetString(), "");
    EXPECT_FALSE(width->IsNumber());
    Run("Ini = 5");
    // Once Ini is the number 5, any path that goes through it reads as missing, not as an error.
    EXPECT_EQ(At("Ini.Windows")->GetInteger(), 0) << "a number has no keys";
}

TEST_F(Paths, SettersCreateAndReplaceTablesOnTheWay)
{
    EXPECT_TRUE(At("Ini.Windows.Width")->SetInteger(1920));
    EXPECT_EQ(At("Ini.Windows.Width")->GetInteger(), 1920);
    // The setter built each missing table along the path, so the intermediate Windows table now
    // exists.
    EXPECT_TRUE(At("Ini.Windows")->IsTable());

    Run("Five = 5");
    EXPECT_TRUE(At("Five.Inner")->SetString("text"));
    // A setter replaces a non-table value in the middle of a path with a new table rather than
    // failing.
    EXPECT_EQ(At("Five.Inner")->GetString(), "text") << "the number 5 became a table";

    EXPECT_TRUE(At("Ini.Windows.Width")->SetNil());
    EXPECT_FALSE(At("Ini.Windows.Width")->IsNumber());
    // The empty path names the globals table itself, which can be read but has no key to assign
    // to.
    EXPECT_FALSE(At("")->SetInteger(1)) << "the empty path cannot be assigned";
    EXPECT_FALSE(At("Ini.Name")->SetString(nullptr));
    EXPECT_TRUE(At("")->IsTable()) << "the empty path is the globals table";
}

TEST_F(Paths, ConversionsFollowLuaRules)
{
    Run("T = { S = '12', F = 7.9, N = -7.9, Small = 0.1, B = false, Z = 0, Str = 'abc' }");
    EXPECT_FALSE(At("T.S")->IsNumber());
    EXPECT_TRUE(At("T.S")->IsString());
    // GetInteger converts the string '12' to 12, while IsNumber reports the stored type and stays
    // false.
    EXPECT_EQ(At("T.S")->GetInteger(), 12);
    // Conversion truncates toward zero: 7.9 gives 7 and -7.9 gives -7.
    EXPECT_EQ(At("T.F")->GetInteger(), 7);
    EXPECT_EQ(At("T.N")->GetInteger(), -7);
    EXPECT_FALSE(At("T.F")->IsString());
    // With float numbers, 0.1 is stored as 0.100000001490116…, and that is the text GetString
    // returns.
    EXPECT_EQ(At("T.Small")->GetString(), "0.10000000149012");
    EXPECT_TRUE(At("T.Small")->IsNumber()) << "reading it as text leaves the number a number";
    EXPECT_FALSE(At("T.B")->GetBoolean());
    EXPECT_TRUE(At("T.Z")->GetBoolean()) << "0 is true in Lua";
    EXPECT_EQ(At("T.Str")->GetInteger(), 0);
}

TEST_F(Paths, BracketedAndPackedSegmentsAreNumberKeys)
{
    Run("T = { [1] = 'number one', ['1'] = 'string one', [300] = 'three hundred', [-2] = 'minus two' }");
    // A bracketed segment "[1]" is the number key 1, while a plain "1" is the string key "1".
    EXPECT_EQ(At("T.[1]")->GetString(), "number one");
    EXPECT_EQ(At("T.1")->GetString(), "string one");
    // PackedInteger produces the segment text for an integer key, so keys such as 300 and -2 can
    // be reached without brackets.
    EXPECT_EQ(At("T." + KeyPath::PackedInteger(300))->GetString(), "three hundred");
    EXPECT_EQ(At("T." + KeyPath::PackedInteger(-2))->GetString(), "minus two");
    EXPECT_EQ(At("T.[]")->GetString(), "") << "[] is the string key \"[]\"";
    Run("E = { [''] = { [''] = 'deep' } }");
    // "E.." splits into "E", "" and "", so each empty segment is looked up as the empty-string
    // key.
    EXPECT_EQ(At("E..")->GetString(), "deep") << "empty segments are keys too";
}

TEST_F(Paths, SharedPrefixesStayRightAcrossWrites)
{
    Run("Ini = { Config = { Draw = { A = 1, B = 2 } } }");
    EXPECT_EQ(At("Ini.Config.Draw.A")->GetInteger(), 1);
    EXPECT_TRUE(At("Ini.Config.Draw.B")->SetInteger(20));
    EXPECT_EQ(At("Ini.Config.Draw.B")->GetInteger(), 20);
    // Writing a number over Ini.Config must drop any cached lookup of Ini.Config.Draw; the next
    // read of A then finds nothing and returns 0.
    EXPECT_TRUE(At("Ini.Config")->SetInteger(5));  // the cached prefix is gone
    EXPECT_EQ(At("Ini.Config.Draw.A")->GetInteger(), 0);
    EXPECT_TRUE(At("Ini.Config.Draw.A")->SetInteger(3));
    EXPECT_EQ(At("Ini.Config.Draw.A")->GetInteger(), 3);
    // The chunk changes the value behind the walker's back, and the next lookup must still see the
    // new value 4.
    Run("Ini.Config.Draw.A = 4");  // a script run in between
    EXPECT_EQ(At("Ini.Config.Draw.A")->GetInteger(), 4);
    EXPECT_EQ(lua_gettop(context->Lua()), 4) << "the walker keeps only the last lookup pushed";
}

TEST_F(Paths, NodesComeFromThePoolAndStayUsable)
{
    // Holding one more node than the pool has ready forces it to grow; each At returns a node that
    // stays held in the vector.
    const size_t pooled = context->NodePoolSize();
    std::vector<SharedPtr<Node>> held;
    for (size_t i = 0; i < pooled + 10; ++i)
        held.push_back(At("N" + std::to_string(i)));
    EXPECT_EQ(context->NodePoolSize(), pooled + 10) << "the pool grows when every node is held";
    held.clear();
    // After the held nodes are released, a new lookup takes one of them again, so the pool size
    // does not change.
    At("again");
    EXPECT_EQ(context->NodePoolSize(), pooled + 10) << "released nodes are handed out again";
}
