/*
 * Holds numbered texts in two layers, a loaded bundle and a built-in table, which Text searches in
 * that order. LoadBundle reads a file and decides whether it is a tar archive or plain text. It
 * then parses "number<TAB>text" lines and takes numbered PNGs from "bitmaps/" and "icons/". The
 * bundle's texts, images and icons are replaced together, and only when the whole file parsed. The
 * shared built-in table is parsed once on first use; a table built from another program's text
 * keeps its own parsed copy instead.
 */
#include "host/TextTable.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "BuiltInTextTable.h"
#include "foundation/Stream/FileContents.h"
#include "host/TarArchive.h"
#include "host/TextLines.h"

namespace {

// "\n" is a line break and "\\" a backslash; any other backslash stays.
std::string Unescape(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: "a\nb" (backslash, n) becomes "a", a line break, "b". "\t" stays as two
        // characters, and a lone backslash at the end stays.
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
        // from_chars must consume exactly the text before the tab, so "12x<TAB>A" and " 12<TAB>A"
        // are skipped. A leading minus is accepted, so negative numbers parse. A repeated number
        // keeps its last text.
        const auto [end, error] = std::from_chars(line.data(), line.data() + tab, number);
        if (error != std::errc() || end != line.data() + tab)
            continue;
        table.insert_or_assign(number, Unescape(line.substr(tab + 1)));
    }
    return table;
}

// The number of "<folder><number>.png"; nothing for any other path.
std::optional<int> ImageNumber(std::string_view path, std::string_view folder)
{
    constexpr std::string_view extension = ".png";
    if (!path.starts_with(folder) || !path.ends_with(extension))
        return std::nullopt;
    // Example: "bitmaps/130.png" gives the digits "130"; "bitmaps/.png" gives empty digits and is
    // refused below.
    const std::string_view digits = path.substr(folder.size(), path.size() - folder.size() - extension.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

struct Bundle {
    std::map<int, std::string> texts;
    std::map<int, std::string> images;
    std::map<int, std::string> icons;
};

// An archive must hold the texts; a file that is no archive is the texts.
std::optional<Bundle> ParseBundle(std::string_view content)
{
    if (!TarArchive::LooksLikeArchive(content))
        return Bundle{ParseTable(content), {}, {}};
    const auto archive = TarArchive::Parse(content);
    if (!archive)
        return std::nullopt;
    const auto texts = archive->Files().find("texts.txt");
    // An archive without "texts.txt" fails the whole load.
    if (texts == archive->Files().end())
        return std::nullopt;
    Bundle bundle{ParseTable(texts->second), {}, {}};
    for (const auto& [path, bytes] : archive->Files()) {
        if (const auto number = ImageNumber(path, "bitmaps/"))
            bundle.images.insert_or_assign(*number, bytes);
        else if (const auto icon = ImageNumber(path, "icons/"))
            bundle.icons.insert_or_assign(*icon, bytes);
    }
    return bundle;
}

const std::map<int, std::string>& BuiltInTexts()
{
    // Parsed once, on the first call, and shared by every table built with the default
    // constructor.
    static const std::map<int, std::string> texts = ParseTable(BuiltInTextTable());
    return texts;
}

}  // namespace

TextTable::TextTable() = default;

TextTable::TextTable(std::string_view builtInTable) : ownBuiltIn_(ParseTable(builtInTable)) {}

bool TextTable::LoadBundle(const std::string& path)
{
    const auto content = Mirev::Stream::ReadFileContents(path);
    // An unreadable file and a damaged bundle both return here before any member changes, so the
    // previously loaded bundle stays in use.
    auto bundle = content ? ParseBundle(*content) : std::nullopt;
    if (!bundle)
        return false;
    bundle_ = std::move(bundle->texts);
    images_ = std::move(bundle->images);
    icons_ = std::move(bundle->icons);
    bundleLoaded_ = true;
    return true;
}

const std::string* TextTable::BundleImage(int number) const
{
    const auto found = images_.find(number);
    return found == images_.end() ? nullptr : &found->second;
}

const std::string* TextTable::BundleIcon(int number) const
{
    const auto found = icons_.find(number);
    return found == icons_.end() ? nullptr : &found->second;
}

std::string TextTable::Text(int number) const
{
    // Searches the bundle first, then this table's own built-in copy if it has one, else the
    // shared built-in table. Before any bundle loads, the bundle map is empty and finds nothing.
    for (const auto* table : {&bundle_, ownBuiltIn_ ? &*ownBuiltIn_ : &BuiltInTexts()}) {
        const auto found = table->find(number);
        if (found != table->end())
            return found->second;
    }
    return {};
}

TextTable& Texts()
{
    // Starts with the built-in table only; start-up loads the bundle into this object.
    static TextTable texts;
    return texts;
}
