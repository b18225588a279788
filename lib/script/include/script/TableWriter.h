#pragma once

#include <string>
#include <string_view>

extern "C" {
#include <lua.h>
}

namespace Mirev::Script {

// Writes settings values as Lua source that loads back into the same values:
// booleans, numbers, strings and tables of them. Other values (nil, functions,
// userdata, threads), entries whose key is neither a string nor a number, NaN
// numbers, tables that contain themselves and tables nested more than 100
// deep are left out. Every function leaves the Lua stack as it found it.

enum class TextForm {
    Readable,  // one entry a line, indented four blanks a level
    Compact,   // everything on one line, no blanks
};

// Appends `keyText`, the separator and the value at `index` to `out`, the
// readable form indented for nesting level `depth`. An empty `keyText` writes
// the bare value, for "return " + text. Returns false, and appends nothing,
// when the value is not written.
bool WriteEntry(lua_State* L, int index, const std::string& keyText, int depth, TextForm form, std::string& out);

// The value at `index` with its key, ended by a line feed; empty when the
// value is not written.
std::string ValueToText(lua_State* L, int index, const std::string& keyText, TextForm form);

// A number as std::ostream writes a double by default ("%g"), whatever the
// global locale. Infinities are written as 1e999 and -1e999, which Lua reads
// back as infinities; NaN has no literal and gives an empty string.
std::string FormatNumber(lua_Number n);

// The key text of a table entry for the key at `keyIndex`: a Lua name as it
// is, any other string as ["..."], a number as [n]. Empty when the key is
// not written.
std::string KeyText(lua_State* L, int keyIndex);

// The key text for a string key.
std::string KeyText(std::string_view name);

}  // namespace Mirev::Script
