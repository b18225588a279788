#include "RtfParser.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "FieldInstruction.h"

namespace {

// Real notices nest a handful of groups; deeper ones only cost memory.
constexpr size_t kMaxTrackedDepth = 128;
// A HYPERLINK instruction is one address and a few switches.
constexpr size_t kMaxInstructionLength = 4096;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Control words that stand for text.
const std::map<std::string_view, std::string_view> kTextWords = {
    {"par", "\n"},
    {"line", "\n"},
    {"sect", "\n"},
    {"page", "\n"},
    {"row", "\n"},
    {"tab", "\t"},
    {"cell", "\t"},
    {"emdash", "\u2014"},
    {"endash", "\u2013"},
    {"bullet", "\u2022"},
    {"lquote", "\u2018"},
    {"rquote", "\u2019"},
    {"ldblquote", "\u201C"},
    {"rdblquote", "\u201D"},
    {"emspace", "\u2003"},
    {"enspace", "\u2002"},
    {"qmspace", "\u2005"},
};

// Destinations whose text is never shown.
const std::set<std::string_view> kSkippedDestinations = {
    "colortbl", "stylesheet", "info", "pict", "nonshppict", "object", "header", "headerl", "headerr",
    "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable",
    "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
    "datastore", "filetbl", "pgdsctbl", "pn", "shpinst", "xe", "tc", "template",
};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The Windows code page of a font character set; 0 for the document's.
int CharsetCodePage(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    // An unknown charset gives 0, which CodePage treats as the document's code page.
    default: return 0;
    }
}

std::string Utf8(int codePoint)
{
    std::string text;
    const auto byte = [&](int value) { text += static_cast<char>(value); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0 | (codePoint >> 6));
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        // Example: U+1F600 becomes F0 9F 98 80.
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
    return text;
}

}  // namespace

NoticeText RtfParser::Parse()
{
    while (at_ < document_.size()) {
        const char c = document_[at_++];
        if (c == '{') {
            Flush();
            OpenGroup();
        } else if (c == '}') {
            Flush();
            // CloseGroup returns false once only one group is left, so nothing after the outermost
            // closing brace is read.
            if (!CloseGroup())
                break;
        } else if (c == '\\') {
            Control();
        } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            // Line ends and other control characters in the file are not text.
            Byte(c);
        }
    }
    Flush();
    // A high surrogate at the very end still shows as a replacement.
    Emit({});
    return builder_.Finish();
}

void RtfParser::OpenGroup()
{
    skipBytes_ = 0;
    if (groups_.size() >= kMaxTrackedDepth) {
        // Untracked groups are only counted. Every control inside them uses the deepest tracked
        // state, and CloseGroup unwinds this count before popping.
        ++deeperGroups_;
        return;
    }
    Group group = Current();
    group.ignorable = false;
    groups_.push_back(group);
}

bool RtfParser::CloseGroup()
{
    skipBytes_ = 0;
    if (deeperGroups_ > 0) {
        --deeperGroups_;
        return true;
    }
    if (groups_.size() == 1)
        return false;
    const Destination closing = Current().destination;
    groups_.pop_back();
    // An instruction is complete only when its group closes back to a group that is not an
    // instruction, so groups nested inside \fldinst do not end it early.
    if (closing == Destination::FieldInstruction && Current().destination != Destination::FieldInstruction &&
        !fields_.empty())
        fields_.back().target = HyperlinkTarget(fields_.back().instruction);
    // Fields opened deeper than the new depth are over. EndLink keeps the next field's result from
    // merging into this one, even when both have the same target.
    while (!fields_.empty() && fields_.back().depth > groups_.size()) {
        fields_.pop_back();
        builder_.EndLink();
    }
    return groups_.size() > 1;
}

void RtfParser::Control()
{
    if (at_ >= document_.size())
        return;
    if (!IsLetter(document_[at_])) {
        ControlSymbol(document_[at_++]);
        return;
    }
    const size_t begin = at_;
    while (at_ < document_.size() && IsLetter(document_[at_]))
        ++at_;
    const std::string_view word = document_.substr(begin, at_ - begin);

    std::optional<int> parameter;
    // A minus counts as a sign only with a digit after it; otherwise the word has no parameter,
    // and the minus is read as text.
    const bool negative =
        at_ + 1 < document_.size() && document_[at_] == '-' && IsDigit(document_[at_ + 1]);
    if (negative)
        ++at_;
    if (at_ < document_.size() && IsDigit(document_[at_])) {
        long long value = 0;
        for (; at_ < document_.size() && IsDigit(document_[at_]); ++at_)
            value = std::min(value * 10 + (document_[at_] - '0'), static_cast<long long>(INT_MAX));
        parameter = static_cast<int>(negative ? -value : value);
    }
    // One space after the word is its delimiter, not text.
    if (at_ < document_.size() && document_[at_] == ' ')
        ++at_;

    // The pending bytes are decoded first, because the word may change the font or code page of
    // what follows.
    Flush();
    if (word == "bin") {
        // Binary data never shows, and may hold any byte, braces included.
        const size_t length = static_cast<size_t>(std::max(parameter.value_or(0), 0));
        // A missing or negative count skips nothing, and a count past the end stops at the end.
        at_ += std::min(length, document_.size() - at_);
        return;
    }
    ControlWord(word, parameter);
}

void RtfParser::ControlWord(std::string_view word, std::optional<int> parameter)
{
    Group& group = Current();
    // The \* flag is used up by the first control word after it, even when that word returns
    // early.
    const bool ignorable = std::exchange(group.ignorable, false);
    if (group.destination == Destination::Skip)
        return;
    if (skipBytes_ > 0) {
        --skipBytes_;
        return;
    }

    // These four words are tested before the \* flag, so \*\fldinst still collects the
    // instruction, while any other flagged word or listed destination hides the whole group.
    if (word == "fonttbl") {
        group.destination = Destination::FontTable;
    } else if (word == "fldinst") {
        group.destination = Destination::FieldInstruction;
    } else if (word == "fldrslt") {
        group.destination = Destination::FieldResult;
    } else if (word == "field") {
        // One field per group: a second \field in it starts over.
        if (!fields_.empty() && fields_.back().depth == groups_.size())
            fields_.back() = Field{groups_.size(), {}, {}};
        else
            fields_.push_back(Field{groups_.size(), {}, {}});
    } else if (ignorable || kSkippedDestinations.contains(word)) {
        group.destination = Destination::Skip;
    } else if (group.destination == Destination::FontTable) {
        // \f picks the entry that later \fcharset and \cpg describe; whichever of those two comes
        // last sets its code page.
        if (word == "f")
            definedFont_ = parameter.value_or(0);
        else if (word == "fcharset")
            fontCodePages_[definedFont_] = CharsetCodePage(parameter.value_or(0));
        else if (word == "cpg")
            fontCodePages_[definedFont_] = parameter.value_or(0);
    } else if (const auto text = kTextWords.find(word); text != kTextWords.end()) {
        Emit(text->second);
    } else if (word == "u") {
        Unicode(parameter.value_or(0));
    } else if (word == "uc") {
        // A missing count means 1, and counts are held to 0..255.
        group.unicodeSkip = std::clamp(parameter.value_or(1), 0, 255);
    } else if (word == "f") {
        group.font = parameter.value_or(0);
    } else if (word == "plain") {
        group.font = defaultFont_;
    } else if (word == "deff") {
        defaultFont_ = parameter.value_or(0);
        // A group that has no font yet, marked by a negative number, takes the new default.
        if (group.font < 0)
            group.font = defaultFont_;
    } else if (word == "ansicpg") {
        // \ansicpg0 or a bare \ansicpg leaves the code page as it was.
        if (parameter.value_or(0) > 0)
            documentCodePage_ = *parameter;
    } else if (word == "ansi") {
        documentCodePage_ = 1252;
    } else if (word == "mac") {
        documentCodePage_ = 10000;
    } else if (word == "pc") {
        documentCodePage_ = 437;
    } else if (word == "pca") {
        documentCodePage_ = 850;
    }
}

void RtfParser::ControlSymbol(char symbol)
{
    if (symbol == '\'') {
        // Without two hex digits, the escape is dropped, and the characters after the quote are
        // read as ordinary text.
        if (at_ + 1 < document_.size() && HexValue(document_[at_]) >= 0 && HexValue(document_[at_ + 1]) >= 0) {
            Byte(static_cast<char>(HexValue(document_[at_]) * 16 + HexValue(document_[at_ + 1])));
            at_ += 2;
        }
        return;
    }
    if (symbol == '\\' || symbol == '{' || symbol == '}') {
        // Escaped braces and backslashes go through Byte, so they decode with their neighbours and
        // count as fallback bytes.
        Byte(symbol);
        return;
    }
    if (symbol == '*') {
        Current().ignorable = true;
        return;
    }
    Flush();
    if (skipBytes_ > 0) {
        --skipBytes_;
        return;
    }
    if (symbol == '~')
        Emit("\u00A0");
    else if (symbol == '_')
        Emit("\u2011");
    else if (symbol == '\r' || symbol == '\n')
        Emit("\n");
}

void RtfParser::Byte(char byte)
{
    if (skipBytes_ > 0) {
        --skipBytes_;
        return;
    }
    const Destination destination = Current().destination;
    // Font names and skipped destinations give no text.
    if (destination == Destination::Skip || destination == Destination::FontTable)
        return;
    // Every change of font or code page comes with a control word, which
    // flushes first, so the pending bytes share one code page.
    if (pending_.empty())
        pendingCodePage_ = CodePage();
    pending_ += byte;
}

void RtfParser::Unicode(int value)
{
    // \uN is a signed 16-bit number; a negative one is the code unit + 65536.
    const int unit = value < 0 ? value + 65536 : value;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        Emit({});
        highSurrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const int high = std::exchange(highSurrogate_, 0);
        Emit(high != 0 ? Utf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)) : std::string(kReplacement));
    } else if (unit > 0 && unit <= 0x10FFFF) {
        Emit(Utf8(unit));
    } else if (unit != 0) {
        // This covers negative units and values past U+10FFFF; unit 0 emits nothing.
        Emit(kReplacement);
    }
    // The bytes that follow stand in for readers without Unicode.
    skipBytes_ = Current().unicodeSkip;
}

void RtfParser::Flush()
{
    if (pending_.empty())
        return;
    // The bytes are decoded with the code page taken when the first pending byte arrived.
    const std::string text = decoder_.Decode(pendingCodePage_, pending_);
    pending_.clear();
    Emit(text);
}

void RtfParser::Emit(std::string_view text)
{
    // A high surrogate not followed by its low half.
    if (highSurrogate_ != 0) {
        highSurrogate_ = 0;
        Emit(kReplacement);
    }
    switch (Current().destination) {
    case Destination::Text:
        builder_.Append(text, {});
        break;
    case Destination::FieldResult:
        // A result outside any field, or in a field with no web target, becomes plain text.
        builder_.Append(text, fields_.empty() ? std::string() : fields_.back().target);
        break;
    case Destination::FieldInstruction:
        if (!fields_.empty()) {
            std::string& instruction = fields_.back().instruction;
            // Instruction text past kMaxInstructionLength is dropped; the rest of the field still
            // works.
            instruction.append(text.substr(0, kMaxInstructionLength - std::min(instruction.size(), kMaxInstructionLength)));
        }
        break;
    case Destination::Skip:
    case Destination::FontTable:
        break;
    }
}

int RtfParser::CodePage() const
{
    // A font with no entry, or one whose charset mapped to 0, uses the document's code page.
    const auto found = fontCodePages_.find(groups_.back().font);
    const int codePage = found == fontCodePages_.end() ? 0 : found->second;
    return codePage > 0 ? codePage : documentCodePage_;
}
