#include "script/TableWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace Mirev::Script {
namespace {

constexpr std::string_view kReservedWords[] = {
    "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
    "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while",
};

// Lua 5.1 stops reading at about 200 nested table constructors ("chunk has
// too many syntax levels"). Tables deeper than this are left out, so the text
// loads even inside some text around it.
constexpr int kMaxDepth = 100;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

bool IsLuaName(std::string_view text)
{
    if (text.empty() || IsDigit(text.front()) || !std::all_of(text.begin(), text.end(), IsNameCharacter))
        return false;
    return std::find(std::begin(kReservedWords), std::end(kReservedWords), text) == std::end(kReservedWords);
}

// A short string with the escapes it needs. Lua turns a carriage return in a
// long bracket into a line feed (and "\r\n" into one line feed), so only
// escapes keep it.
std::string EscapedText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

// [[text]], or [=[text]=] and higher when the text holds the closing bracket.
// The text followed by "]" is searched, so a text ending in "]" or "]=" cannot
// close early. Lua 5.1 rejects "[[" inside a level-0 long string, and drops a
// line feed right after the opening bracket, so a leading one is doubled.
std::string LongBracketText(std::string_view text)
{
    std::string probe(text);
    probe += ']';
    std::size_t level = text.find("[[") == std::string_view::npos ? 0 : 1;
    std::string closing;
    for (;; ++level) {
        closing = "]" + std::string(level, '=') + "]";
        if (probe.find(closing) == std::string::npos)
            break;
    }
    std::string out = "[" + std::string(level, '=') + "[";
    if (!text.empty() && text.front() == '\n')
        out += '\n';
    out.append(text);
    out += closing;
    return out;
}

std::string StringText(std::string_view text)
{
    if (text.find('\r') != std::string_view::npos)
        return EscapedText(text);
    if (text.find_first_of("\n\"\\") == std::string_view::npos) {
        std::string out = "\"";
        out.append(text);
        out += '"';
        return out;
    }
    return LongBracketText(text);
}

std::string_view ToStringView(lua_State* L, int index)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
}

int AbsoluteIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

class Writer {
public:
    Writer(lua_State* L, TextForm form) : L_(L), readable_(form == TextForm::Readable) {}

    // `index` is absolute.
    bool Write(int index, const std::string& keyText, int depth, std::string& out)
    {
        std::string scalar;
        const void* table = nullptr;
        switch (lua_type(L_, index)) {
        case LUA_TBOOLEAN:
            scalar = lua_toboolean(L_, index) ? "true" : "false";
            break;
        case LUA_TNUMBER:
            scalar = FormatNumber(lua_tonumber(L_, index));
            if (scalar.empty())
                return false;
            break;
        case LUA_TSTRING:
            scalar = StringText(ToStringView(L_, index));
            break;
        case LUA_TTABLE:
            table = lua_topointer(L_, index);
            // A table inside itself has no text that loads back; the inner
            // reference is left out so the writing ends.
            if (depth >= kMaxDepth || std::find(open_.begin(), open_.end(), table) != open_.end())
                return false;
            if (!lua_checkstack(L_, 2))
                return false;
            break;
        default:
            return false;
        }

        Indent(depth, out);
        out += keyText;
        if (!keyText.empty())
            out += readable_ ? " = " : "=";
        if (!table) {
            out += scalar;
            return true;
        }

        out += readable_ ? "{\n" : "{";
        open_.push_back(table);
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            const std::string key = KeyText(L_, -2);
            if (!key.empty() && Write(lua_gettop(L_), key, depth + 1, out))
                out += readable_ ? ",\n" : ",";
            lua_pop(L_, 1);
        }
        open_.pop_back();
        Indent(depth, out);
        out += '}';
        return true;
    }

private:
    void Indent(int depth, std::string& out) const
    {
        if (readable_ && depth > 0)
            out.append(static_cast<std::size_t>(depth) * 4, ' ');
    }

    lua_State* L_;
    bool readable_;
    std::vector<const void*> open_;  // the tables being written, outermost first
};

}  // namespace

bool WriteEntry(lua_State* L, int index, const std::string& keyText, int depth, TextForm form, std::string& out)
{
    return Writer(L, form).Write(AbsoluteIndex(L, index), keyText, depth, out);
}

std::string ValueToText(lua_State* L, int index, const std::string& keyText, TextForm form)
{
    std::string text;
    if (WriteEntry(L, index, keyText, 0, form, text))
        text += '\n';
    return text;
}

// 1e999 overflows to infinity in strtod, and Lua converts that to a float
// infinity. NaN has no literal; "0/0" would load, but a settings entry holding
// NaN is better left out, so the game falls back to its default.
std::string FormatNumber(lua_Number n)
{
    const double value = n;
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        return value > 0 ? "1e999" : "-1e999";
    // to_chars formats as printf does in the "C" locale.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string KeyText(lua_State* L, int keyIndex)
{
    switch (lua_type(L, keyIndex)) {
    case LUA_TSTRING:
        return KeyText(ToStringView(L, keyIndex));
    case LUA_TNUMBER: {
        const std::string number = FormatNumber(lua_tonumber(L, keyIndex));
        return number.empty() ? number : "[" + number + "]";
    }
    default:
        return {};
    }
}

// Other keys go into escaped short strings: a long bracket right after "["
// would read as a longer bracket ("[[[x]]]").
std::string KeyText(std::string_view name)
{
    if (IsLuaName(name))
        return std::string(name);
    return "[" + EscapedText(name) + "]";
}

}  // namespace Mirev::Script
