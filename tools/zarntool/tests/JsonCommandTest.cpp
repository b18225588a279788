// `zarntool json` run as operators do on answers saved from the
// authentication service: what it prints for a good file and how it points at
// the fault in a bad one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::TemporaryDirectory;

namespace {

// Runs the built tool at ZARNTOOL_PATH with "json" put first and returns its exit code, stdout and
// stderr.
ChildProcess::Result Json(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {ZARNTOOL_PATH, "json"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess::Run(argv);
}

}  // namespace

TEST(JsonCommand, PrintsTheDocumentOrWhereItGoesWrong)
{
    // Each case is written to the same answer.json, replacing the last one, and failures print the
    // content so the case can be identified.
    const struct {
        std::string content;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {R"({"result":0,"userId":"p1","otpRequired":false,"token":null})", 0,
         R"({"result": 0, "userId": "p1", "otpRequired": false, "token": null})"
         "\n",
         ""},
        {"{\n  \"a\": [1, 2.5, -0, 1e21, 0.1, 0.3333333333333333, 123456789012345678],\n  \"o\": {\"e\": []}\n}\n", 0,
         R"({"a": [1, 2.5, -0, 1e+21, 0.1, 0.3333333333333333, 1.2345678901234568e+17], "o": {"e": []}})"
         "\n",
         ""},
        // Escapes come out escaped, other control bytes as \u, bytes above 127 as they are.
        {"{\"s\":\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\",\"\xe5\x90\x8d\":\"\xe3\x81\x82\",\"c\":\"\x01\x1f\x7f\"}", 0,
         "{\"s\": \"q\\\" b\\\\ s/ \\b\\f\\n\\r\\t\", \"\xe5\x90\x8d\": \"\xe3\x81\x82\", \"c\": \"\\u0001\\u001f\x7f\"}\n",
         ""},
        {"", 1, "", "json: Unexpected end of token stream (line 0, column 0, offset 0)\n"},
        {R"({"a":1,})", 1, "", "json: Unexpected token: } (line 0, column 7, offset 7)\n"},
        {"{\n\"a\": 1.2.3}", 1, "", "json: Unexpected character in NUMBER token: . (line 1, column 5, offset 7)\n"},
        {"{\n\"a\": tru}", 1, "", "json: Expected string: true (line 1, column 9, offset 11)\n"},
    };
    // Numbers come back as doubles: 123456789012345678 prints as 1.2345678901234568e+17, -0 keeps
    // its sign, and 1e21 prints as 1e+21. Error positions count from 0: offset 7 in the fourth
    // failing case is 2 bytes for "{\n" plus column 5.
    TemporaryDirectory dir;
    for (const auto& c : cases) {
        const auto result = Json({dir.WriteFile("answer.json", c.content)});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.content;
        EXPECT_EQ(result.out, c.out) << c.content;
        EXPECT_EQ(result.err, c.err) << c.content;
    }
}

// Printing must be a fixed point: the output parsed again prints the same bytes, including the
// escapes and the empty key.
TEST(JsonCommand, WhatItPrintsReadsBackTheSame)
{
    TemporaryDirectory dir;
    const auto first = Json({dir.WriteFile("answer.json", R"({"k":["\"\\\/\n",{"x":-1.5e-7}],"":true})")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto second = Json({dir.WriteFile("printed.json", first.out)});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
}

TEST(JsonCommand, UnreadableFilesAndWrongUsage)
{
    TemporaryDirectory dir;
    // The expected texts are the system's error messages for a missing file and for a directory.
    const auto missing = Json({dir / "missing.json"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "zarntool json: cannot read " + (dir / "missing.json") + ": No such file or directory\n");
    const auto directory = Json({dir.Path()});
    EXPECT_EQ(directory.exitCode, 1);
    EXPECT_EQ(directory.err, "zarntool json: cannot read " + dir.Path() + ": Is a directory\n");

    // Zero files and two files both fail main's count check, which prints "expected" followed by
    // the command's arguments text, "FILE", and exits with 2.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"a.json", "b.json"}}) {
        const auto wrong = Json(arguments);
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_NE(wrong.err.find("zarntool json: expected FILE"), std::string::npos) << wrong.err;
    }
    // The top-level help prints each command as "  NAME ARGUMENTS" on its own line.
    const auto help = ChildProcess::Run({ZARNTOOL_PATH, "--help"});
    EXPECT_NE(help.err.find("  json FILE\n"), std::string::npos) << help.err;
}
