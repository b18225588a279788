/*
 * Reads a notice. A document that starts with "{\rtf" goes to RtfParser. Anything else is plain
 * text: its line ends become "\n", it is decoded as UTF-8 and it is passed through NoticeBuilder.
 * ReadFile gives an empty notice when the file cannot be read.
 */
#include "otplogic/RtfReader.h"

#include "CodePageDecoder.h"
#include "NoticeBuilder.h"
#include "RtfParser.h"
#include "foundation/Stream/FileContents.h"

namespace {

constexpr int kUtf8 = 65001;

}  // namespace

NoticeText RtfReader::Read(std::string_view document)
{
    if (document.starts_with("{\\rtf"))
        return RtfParser(document).Parse();
    // Plain text: the system code page, UTF-8 here.
    std::string text;
    // CR LF and a lone CR each become one "\n": in "a\r\nb" the CR is dropped and the LF kept,
    // while in "a\rb" the CR itself becomes "\n".
    for (size_t i = 0; i < document.size(); ++i) {
        if (document[i] != '\r')
            text += document[i];
        else if (i + 1 == document.size() || document[i + 1] != '\n')
            text += '\n';
    }
    NoticeBuilder builder;
    builder.Append(CodePageDecoder().Decode(kUtf8, text), {});
    return builder.Finish();
}

NoticeText RtfReader::ReadFile(const std::string& path)
{
    const auto contents = Mirev::Stream::ReadFileContents(path);
    return contents ? Read(*contents) : NoticeText();
}
