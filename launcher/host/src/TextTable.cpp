#include "host/TextTable.h"

#include <charconv>
#include <string_view>

#include "BuiltInTextTable.h"
#include "foundation/Stream/FileContents.h"
#include "host/TextLines.h"

namespace {

// "\n" is a line break and "\\" a backslash; any other backslash stays.
std::string Unescape(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            result += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Lines "number<TAB>text"; anything else (comments, blank lines) is skipped.
std::map<int, std::string> ParseTable(std::string_view content)
{
    std::map<int, std::string> table;
    for (const std::string_view line : SplitLines(content)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0)
            continue;
        int number = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + tab, number);
        if (error != std::errc() || end != line.data() + tab)
            continue;
        table.insert_or_assign(number, Unescape(line.substr(tab + 1)));
    }
    return table;
}

const std::map<int, std::string>& BuiltInTexts()
{
    static const std::map<int, std::string> texts = ParseTable(BuiltInTextTable());
    return texts;
}

}  // namespace

TextTable::TextTable() = default;

bool TextTable::LoadBundle(const std::string& path)
{
    const auto content = Mirev::Stream::ReadFileContents(path);
    if (!content)
        return false;
    bundle_ = ParseTable(*content);
    bundleLoaded_ = true;
    return true;
}

std::string TextTable::Text(int number) const
{
    for (const auto* table : {&bundle_, &BuiltInTexts()}) {
        const auto found = table->find(number);
        if (found != table->end())
            return found->second;
    }
    return {};
}

TextTable& Texts()
{
    static TextTable texts;
    return texts;
}
