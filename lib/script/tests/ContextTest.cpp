/*
 * Tests a DirectoryContext that loads files from a temporary directory. It covers line ends and
 * leading marks, roots for nested dofile calls, error results, settings files from the data
 * directory, print output and single-precision numbers. It also checks what a duplicate and a Node
 * give once the original context is gone.
 */
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>
#include <filesystem>

#include "foundation/Directories/StartUpInformation.h"
#include "script/DirectoryContext.h"
#include "support/TemporaryDirectory.h"

using namespace Mirev::Script;
using Mirev::SmartPointer::SharedPtr;
using testsupport::TemporaryDirectory;

namespace {

class Scripts : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    SharedPtr<DirectoryContext> context = DirectoryContext::Create();

    // Reads a path as an integer, which is 0 when the path does not resolve.
    int Integer(const std::string& path) { return context->Find(path)->GetInteger(); }
};

}  // namespace

TEST_F(Scripts, FilesLoadWithTheirMarksAndLineEnds)
{
    const struct {
        const char* name;
        std::string content;
        int expected;
    } cases[] = {
        {"bom.lua", "\xEF\xBB\xBFValue = 1", 1},
        {"crlf.lua", "Text = [[a\r\nb]]\r\nValue = #Text", 3},  // the chunk sees LF only
    };
    // In the second case the long string reads as "a", a line feed, "b", so #Text is 3.
    for (const auto& c : cases) {
        dir.WriteFile(c.name, c.content);
        EXPECT_EQ(context->DoFileAbsolute(dir / c.name), kSucceeded) << c.name;
        EXPECT_EQ(Integer("Value"), c.expected) << c.name;
    }
}

TEST_F(Scripts, NestedFilesResolveAgainstRootsAndFailuresStayInside)
{
    context->SetRoot("client", dir / "client");
    // main.lua calls a missing file and one that raises an error; both fail inside it, yet First,
    // Middle and Last are all set.
    dir.WriteFile("client/main.lua", "First = 1\ndofile('missing.lua')\ndofile('part.lua')\nLast = 3\n");
    dir.WriteFile("client/part.lua", "Middle = 2\nerror('inside')\n");
    EXPECT_EQ(context->DoFile("main.lua", "client"), kSucceeded);
    EXPECT_EQ(Integer("First"), 1);
    EXPECT_EQ(Integer("Middle"), 2);
    EXPECT_EQ(Integer("Last"), 3) << "a failing nested file lets the outer one go on";
    EXPECT_EQ(context->CurrentRoot(), "client");

    dir.WriteFile("other/x.lua", "X = 9");
    // setdofileroot inside a chunk switches the root for the dofile calls after it.
    dir.WriteFile("client/switch.lua", "setdofileroot('other')\ndofile('x.lua')\n");
    context->SetRoot("other", dir / "other");
    EXPECT_EQ(context->DoFile("switch.lua", "client"), kSucceeded);
    EXPECT_EQ(Integer("X"), 9);

    // A root never set leaves an empty directory: the path starts with "/".
    dir.WriteFile("abs.lua", "Absolute = 4");
    // Dropping the directory's leading "/" and joining the rest to an empty root gives the same
    // absolute path back.
    EXPECT_EQ(context->DoFile(dir.Path().substr(1) + "/abs.lua", "never-set"), kSucceeded);
    EXPECT_EQ(Integer("Absolute"), 4);
}

TEST_F(Scripts, ErrorsReturnTheirResultAndKeepEarlierValues)
{
    dir.WriteFile("good.lua", "Kept = 5");
    dir.WriteFile("syntax.lua", "Kept = 6\nthis is not lua");
    dir.WriteFile("runtime.lua", "Partly = 1\nnil_value.x = 2\nNever = 3");
    ASSERT_EQ(context->DoFileAbsolute(dir / "good.lua"), kSucceeded);

    std::string error;
    EXPECT_EQ(context->DoFile(dir / "syntax.lua", "", &error), kSyntaxError);
    EXPECT_NE(error.find("syntax.lua"), std::string::npos) << error;
    EXPECT_EQ(Integer("Kept"), 5) << "nothing of a file that does not compile runs";

    EXPECT_EQ(context->DoFile(dir / "runtime.lua", "", &error), kRuntimeError);
    EXPECT_EQ(Integer("Partly"), 1);
    // The run stopped at the failing line, so Never was never set.
    EXPECT_FALSE(context->Find("Never")->IsNumber());

    EXPECT_EQ(context->DoFile(dir / "absent.lua", ""), kCannotRead);
    // An empty file name is refused as an invalid call rather than a read failure.
    EXPECT_EQ(context->DoFile("", ""), kInvalidCall);
    EXPECT_EQ(context->DoFile(dir / "syntax.lua", ""), kSyntaxError);
    EXPECT_EQ(lua_gettop(context->Lua()), 0) << "nothing of a failed run stays on the stack";
}

TEST_F(Scripts, SettingsFilesComeFromTheDataDirectory)
{
    Mirev::Directories::StartUpInformation information;
    information.SetDirectory(Mirev::Directories::StartUpInformation::kDataDirectory, dir.Path());
    dir.WriteFile("user.zarn", "Ini = { Windows = { Width = 1920 } }");
    ScriptResult result = kInvalidCall;
    EXPECT_TRUE(context->DoSettingsFile("user.zarn", &result));
    EXPECT_EQ(result, kSucceeded);
    EXPECT_EQ(Integer("Ini.Windows.Width"), 1920);
    EXPECT_FALSE(context->DoSettingsFile("missing.zarn", &result));
    EXPECT_EQ(result, kCannotRead);
}

TEST_F(Scripts, PrintWritesToTheOutputAndNumbersAreSinglePrecision)
{
    std::string printed;
    context->SetOutput([&printed](std::string line) {
        printed += line;
        return 0;
    });
    const std::string chunk = "print('a', 1.5, {}, nil, 16777217)\nBig = 16777217";
    ASSERT_EQ(context->RunBuffer(chunk.data(), chunk.size(), "chunk"), kSucceeded);
    // Arguments are joined by tabs with a line end after them. The table and nil print as empty
    // text, and 16777217 has no exact float, so it prints as 16777216.
    EXPECT_EQ(printed, "a\t1.5\t\t\t16777216\n");
    EXPECT_EQ(Integer("Big"), 16777216);
    EXPECT_TRUE(context->Find("Big")->SetInteger(16777217));
    // Stored through SetInteger, the value rounds the same way.
    EXPECT_EQ(Integer("Big"), 16777216);
}

TEST_F(Scripts, WhatOutlivesItsContextAnswersNothing)
{
    context->SetRoot("client", dir.Path());
    const std::string chunk = "Value = 42";
    context->RunBuffer(chunk.data(), chunk.size(), "chunk");
    SharedPtr<Context> copy = context->Duplicate({});
    dir.WriteFile("v.lua", "Copied = 1");
    EXPECT_EQ(copy->DoFile("v.lua", "client"), kSucceeded) << "roots go with the duplicate";
    EXPECT_EQ(copy->Find("Value")->GetInteger(), 0) << "but not the values";

    SharedPtr<Node> node = context->Find("Value");
    EXPECT_EQ(node->GetInteger(), 42);
    context.Reset();
    // Resetting the fixture's pointer ends the context the node holds weakly, so reads give 0 and
    // "", and writes fail.
    EXPECT_EQ(node->GetInteger(), 0);
    EXPECT_EQ(node->GetString(), "");
    EXPECT_FALSE(node->SetInteger(1));
}
