#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CodePageDecoder.h"
#include "NoticeBuilder.h"
#include "otplogic/NoticeText.h"

// One pass over an RTF document with a stack of group states; no recursion.
class RtfParser {
public:
    explicit RtfParser(std::string_view document) : document_(document) {}
    NoticeText Parse();

private:
    // Where the text of a group goes.
    enum class Destination { Text, Skip, FontTable, FieldInstruction, FieldResult };

    struct Group {
        Destination destination = Destination::Text;
        int font = -1;
        int unicodeSkip = 1;  // \ucN: bytes standing in for each \uN
        bool ignorable = false;  // "\*": an unknown destination that follows is skipped
    };

    struct Field {
        size_t depth;  // the number of open groups when \field came
        std::string instruction;
        std::string target;
    };

    // False at the end of the outermost group.
    bool CloseGroup();
    void OpenGroup();
    void Control();
    void ControlWord(std::string_view word, std::optional<int> parameter);
    void ControlSymbol(char symbol);
    void Byte(char byte);
    void Unicode(int value);
    void Emit(std::string_view text);
    void Flush();
    int CodePage() const;
    Group& Current() { return groups_.back(); }

    std::string_view document_;
    size_t at_ = 0;
    std::vector<Group> groups_{Group{}};
    size_t deeperGroups_ = 0;  // groups opened beyond the tracked depth
    std::vector<Field> fields_;

    int documentCodePage_ = 1252;
    int defaultFont_ = -1;
    int definedFont_ = -1;  // the font the font table is describing
    std::map<int, int> fontCodePages_;  // 0: the document's code page

    std::string pending_;  // text bytes not decoded yet, in pendingCodePage_
    int pendingCodePage_ = 0;
    int skipBytes_ = 0;
    int highSurrogate_ = 0;

    CodePageDecoder decoder_;
    NoticeBuilder builder_;
};
