#pragma once

#include <string>
#include <string_view>

#include "otplogic/NoticeText.h"

// Turns the notice of the one-time-password dialog, an RTF document, into
// text with links: groups, control words, paragraphs, "\'hh" bytes in the
// code page of the document or of the current font (Shift-JIS notices come
// out as UTF-8), "\uN", fields with HYPERLINK, and http/https addresses in the
// text. Destinations that hold no visible text (font and colour tables, style
// sheet, pictures, ...) are skipped. Input that is not RTF is read as plain
// UTF-8 text, as the rich edit control reads it. Any bytes give some text;
// nesting deeper than the reader keeps track of shares the deepest state.
class RtfReader {
public:
    static NoticeText Read(std::string_view document);
    // The file's notice; an empty notice when it cannot be read.
    static NoticeText ReadFile(const std::string& path);
};
