#pragma once

#include <string>
#include <string_view>

#include "otplogic/NoticeText.h"

// Collects decoded text in runs of the same link, then marks the web
// addresses in the plain runs as links of their own.
class NoticeBuilder {
public:
    void Append(std::string_view text, const std::string& link);
    NoticeText Finish();

private:
    NoticeText runs_;
};
