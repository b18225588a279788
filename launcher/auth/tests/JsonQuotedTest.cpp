#include <gtest/gtest.h>

#include <string>

#include "auth/JsonQuoted.h"

namespace {

struct Case {
    std::string text;
    std::string quoted;
};

TEST(JsonQuoted, EscapesWhatJsonRequiresAndPassesTheRest)
{
    const Case cases[] = {
        {"", "\"\""},
        {"plain 123", "\"plain 123\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"/", "\"/\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
        {"\n\r\t\b\f", "\"\\u000A\\u000D\\u0009\\u0008\\u000C\""},
        {"\x1F\x7F", "\"\\u001F\\u007F\""},
        {"パスワード", "\"パスワード\""},
        {"\xFF\xC3", "\"\xFF\xC3\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonQuoted(c.text), c.quoted) << c.text;
}

}  // namespace
