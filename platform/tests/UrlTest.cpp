/*
 * EscapeUrlPath keeps '/' and the unreserved and sub-delimiter characters as they are, and writes
 * every other byte, NUL included, as % with two uppercase hex digits.
 */
#include <gtest/gtest.h>

#include "platform/Url.h"

TEST(Url, ListNamesAreEscapedForTheRequestLine)
{
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"data/a.pak", "data/a.pak"},
        {"a b.pat", "a%20b.pat"},
        {"100%.txt", "100%25.txt"},
        {"q?x#y", "q%3Fx%23y"},
        {"data\\a.pak", "data%5Ca.pak"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"-._~!$&'()*+,;=:@", "-._~!$&'()*+,;=:@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::EscapeUrlPath(c.name), c.escaped) << c.name;
    EXPECT_EQ(platform::EscapeUrlPath(std::string("a\0b", 3)), "a%00b");
}
