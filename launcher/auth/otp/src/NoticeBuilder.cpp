/*
 * Runs are collected by Append and reshaped in two passes by Finish. First, ShowTargets exposes
 * the address of every link whose text differs from it. Then each plain run is cut at the ranges
 * FindWebAddresses reports, and each range becomes a link to its own text. Append merges text into
 * the last run only while the link matches and no field has ended since.
 */
#include "NoticeBuilder.h"

#include "WebAddress.h"

namespace {

std::string_view Trimmed(std::string_view text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

void AppendPlain(NoticeText& runs, const std::string& text)
{
    // Plain text never joins a link run, so adjacent plain pieces merge into one.
    if (runs.empty() || !runs.back().link.empty())
        runs.push_back({std::string(), {}});
    runs.back().text += text;
}

// Links that read as their address stay; any other text becomes plain and
// is followed by the address, "text (address)".
NoticeText ShowTargets(NoticeText runs)
{
    NoticeText shown;
    for (NoticeRun& run : runs) {
        if (run.link.empty()) {
            AppendPlain(shown, run.text);
        } else if (Trimmed(run.text) == run.link) {
            shown.push_back(std::move(run));
        } else {
            // Text "here" linking to L becomes a plain "here (", a run linking L to L, and a plain
            // ")". The brackets may merge with neighbouring plain text.
            AppendPlain(shown, run.text + " (");
            shown.push_back({run.link, run.link});
            AppendPlain(shown, ")");
        }
    }
    return shown;
}

}  // namespace

void NoticeBuilder::Append(std::string_view text, const std::string& link)
{
    if (text.empty())
        return;
    // linkEnded_ splits only linked text; plain text after an ended field still joins the plain
    // run before it.
    if (runs_.empty() || runs_.back().link != link || (!link.empty() && linkEnded_))
        runs_.push_back({std::string(), link});
    linkEnded_ = false;
    runs_.back().text += text;
}

NoticeText NoticeBuilder::Finish()
{
    NoticeText result;
    for (NoticeRun& run : ShowTargets(std::move(runs_))) {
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
    // runs_ was moved from; clearing it leaves the builder empty for another round.
    runs_.clear();
    return result;
}
