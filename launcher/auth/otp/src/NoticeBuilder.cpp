#include "NoticeBuilder.h"

#include "WebAddress.h"

void NoticeBuilder::Append(std::string_view text, const std::string& link)
{
    if (text.empty())
        return;
    if (runs_.empty() || runs_.back().link != link)
        runs_.push_back({std::string(), link});
    runs_.back().text += text;
}

NoticeText NoticeBuilder::Finish()
{
    NoticeText result;
    for (NoticeRun& run : runs_) {
        if (!run.link.empty()) {
            result.push_back(std::move(run));
            continue;
        }
        size_t plain = 0;
        for (const TextRange& address : FindWebAddresses(run.text)) {
            if (address.begin > plain)
                result.push_back({run.text.substr(plain, address.begin - plain), {}});
            const std::string text = run.text.substr(address.begin, address.end - address.begin);
            result.push_back({text, text});
            plain = address.end;
        }
        if (plain < run.text.size())
            result.push_back({run.text.substr(plain), {}});
    }
    runs_.clear();
    return result;
}
