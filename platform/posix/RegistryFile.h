#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

// The values of the registry stand-in and their text form: a first line
// "ZARN registry 1", then one line per value,
// "key<TAB>name<TAB>dword|string<TAB>data", with backslash, tab, newline and
// carriage return written as \\, \t, \n and \r. Keys and names compare
// without regard to ASCII case, as on Windows, and keep the spelling they
// were first written with.
class RegistryFile {
public:
    // Nothing but an empty store comes from a text that does not follow the
    // form in every line: a damaged file must not yield made-up values.
    static RegistryFile Parse(const std::string& text);
    std::string Text() const;

    std::optional<uint32_t> Dword(const std::string& key, const std::string& name) const;
    std::optional<std::string> String(const std::string& key, const std::string& name) const;

    void SetDword(const std::string& key, const std::string& name, uint32_t value);
    void SetString(const std::string& key, const std::string& name, const std::string& value);
    // False when there was no such value.
    bool Remove(const std::string& key, const std::string& name);

private:
    struct Value {
        std::string key;
        std::string name;
        bool isDword = false;
        uint32_t dword = 0;
        std::string string;
    };

    Value* Find(const std::string& key, const std::string& name);
    const Value* Find(const std::string& key, const std::string& name) const;
    Value& FindOrAdd(const std::string& key, const std::string& name);

    std::vector<Value> values_;
};

}  // namespace platform::detail
