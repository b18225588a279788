#pragma once

#include <string>
#include <vector>

// A piece of the notice as the player sees it: UTF-8 text, and the address it
// opens when it is a link (empty for plain text).
struct NoticeRun {
    std::string text;
    std::string link;

    bool operator==(const NoticeRun&) const = default;
};

// The notice in reading order; "\n" ends a paragraph.
using NoticeText = std::vector<NoticeRun>;
