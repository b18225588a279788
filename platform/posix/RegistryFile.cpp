/*
 * Reads and writes the text form of RegistryFile. Values sit in values_ in the order they were
 * read or first set. Text writes them back in that same order, escaping each field. Parse accepts
 * a text only if every line is valid, and returns an empty store otherwise. Lookups go through the
 * private Find, which does a linear search comparing key and name without regard to ASCII case.
 * SetDword and SetString reuse an entry found that way through FindOrAdd, so the first spelling is
 * kept.
 */
#include "RegistryFile.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace platform::detail {
namespace {

// Parse demands exactly these bytes at the very start, newline included.
constexpr std::string_view kHeader = "ZARN registry 1\n";
constexpr std::string_view kDwordType = "dword";
constexpr std::string_view kStringType = "string";

char AsciiLower(char c)
{
    // Only A to Z are folded; bytes outside ASCII compare exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal returns false when the lengths differ, so "Ab" never matches
    // "abc".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string Escaped(std::string_view text)
{
    // Raw tabs and newlines are escaped, so they never appear inside a field and the tab and line
    // splitting in Parse stays unambiguous. For example, a value holding a tab becomes "a\tb",
    // written with a backslash and a letter t.
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '\\': result += "\\\\"; break;
        case '\t': result += "\\t"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        default: result += c;
        }
    }
    return result;
}

std::optional<std::string> Unescaped(std::string_view text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // A backslash at the very end, or one followed by any letter but \, t, n or r, makes the
        // text invalid and so the whole file.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': result += '\\'; break;
        case 't': result += '\t'; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        default: return std::nullopt;
        }
    }
    return result;
}

// The four tab-separated fields of one line, still escaped.
std::optional<std::vector<std::string_view>> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    // Every tab splits and empty fields count, so "a\tb\tc" gives three fields and is refused.
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() != 4)
        return std::nullopt;
    return fields;
}

std::optional<uint32_t> ParseDword(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads plain decimal digits, so "-1", "12a" and "4294967296" (out of range) are
    // all refused.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

RegistryFile RegistryFile::Parse(const std::string& text)
{
    std::string_view rest(text);
    // Because the text ends in '\n', each find('\n') in the loop succeeds, and newline is never
    // npos.
    if (!rest.starts_with(kHeader) || !rest.ends_with('\n'))
        return {};
    rest.remove_prefix(kHeader.size());
    RegistryFile file;
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        const auto fields = Fields(rest.substr(0, newline));
        rest.remove_prefix(newline + 1);
        if (!fields)
            return {};
        auto key = Unescaped((*fields)[0]);
        auto name = Unescaped((*fields)[1]);
        auto data = Unescaped((*fields)[3]);
        // A second line whose key and name match an earlier one, ignoring case, rejects the whole
        // file rather than picking one.
        if (!key || !name || !data || file.Find(*key, *name))
            return {};
        Value value;
        value.key = std::move(*key);
        value.name = std::move(*name);
        // The type field is compared as written, without unescaping, and must be exactly "dword"
        // or "string".
        if ((*fields)[2] == kDwordType) {
            const auto dword = ParseDword(*data);
            if (!dword)
                return {};
            value.isDword = true;
            value.dword = *dword;
        } else if ((*fields)[2] == kStringType) {
            value.string = std::move(*data);
        } else {
            return {};
        }
        file.values_.push_back(std::move(value));
    }
    return file;
}

std::string RegistryFile::Text() const
{
    std::string text(kHeader);
    for (const Value& value : values_) {
        text += Escaped(value.key) + '\t' + Escaped(value.name) + '\t';
        // A dword is written as decimal digits, which need no escaping.
        text += value.isDword ? std::string(kDwordType) + '\t' + std::to_string(value.dword)
                              : std::string(kStringType) + '\t' + Escaped(value.string);
        text += '\n';
    }
    return text;
}

std::optional<uint32_t> RegistryFile::Dword(const std::string& key, const std::string& name) const
{
    const Value* value = Find(key, name);
    // A value of the other type counts as absent: a string read as a dword gives nothing.
    if (!value || !value->isDword)
        return std::nullopt;
    return value->dword;
}

std::optional<std::string> RegistryFile::String(const std::string& key, const std::string& name) const
{
    const Value* value = Find(key, name);
    if (!value || value->isDword)
        return std::nullopt;
    return value->string;
}

void RegistryFile::SetDword(const std::string& key, const std::string& name, uint32_t dword)
{
    Value& value = FindOrAdd(key, name);
    value.isDword = true;
    value.dword = dword;
    // The string is cleared so a value switched from string to dword keeps no stale text.
    value.string.clear();
}

void RegistryFile::SetString(const std::string& key, const std::string& name, const std::string& string)
{
    Value& value = FindOrAdd(key, name);
    value.isDword = false;
    value.dword = 0;
    value.string = string;
}

bool RegistryFile::Remove(const std::string& key, const std::string& name)
{
    const Value* value = Find(key, name);
    if (!value)
        return false;
    // The pointer's distance from data() gives the index to erase; later values shift down and
    // keep their order.
    values_.erase(values_.begin() + (value - values_.data()));
    return true;
}

RegistryFile::Value* RegistryFile::Find(const std::string& key, const std::string& name)
{
    // The search is shared with the const overload; this object is not const, so the result may be
    // written through.
    return const_cast<Value*>(std::as_const(*this).Find(key, name));
}

const RegistryFile::Value* RegistryFile::Find(const std::string& key, const std::string& name) const
{
    const auto it = std::find_if(values_.begin(), values_.end(), [&](const Value& value) {
        return SameIgnoringCase(value.key, key) && SameIgnoringCase(value.name, name);
    });
    return it == values_.end() ? nullptr : &*it;
}

RegistryFile::Value& RegistryFile::FindOrAdd(const std::string& key, const std::string& name)
{
    if (Value* value = Find(key, name))
        return *value;
    // New values go at the end, so Text lists them after all older ones.
    Value& value = values_.emplace_back();
    value.key = key;
    value.name = name;
    return value;
}

}  // namespace platform::detail
