#pragma once

#include <string>
#include <string_view>

#include "otplogic/NoticeText.h"

// Collects decoded text in runs of the same link, then marks the web
// addresses in the plain runs as links of their own. A link whose text is
// not its own address shows the address after the text, and only the
// address opens it: a notice cannot hide where a click goes.
class NoticeBuilder {
public:
    void Append(std::string_view text, const std::string& link);
    // A field ends: its text stays a run of its own, even beside a field
    // with the same link.
    void EndLink() { linkEnded_ = true; }
    NoticeText Finish();

private:
    NoticeText runs_;
    bool linkEnded_ = false;
};
