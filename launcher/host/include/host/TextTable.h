#pragma once

#include <map>
#include <string>

// The texts a player sees, by number: the launcher's own Japanese table, or
// the overseas bundle "zarnlauncher_na.dll" when it was loaded. A number the
// loaded bundle lacks falls back to the built-in table; an unknown number
// gives an empty text.
class TextTable {
public:
    // The built-in Japanese table.
    TextTable();

    // Reads a bundle file (lines "number<TAB>text", "\n" and "\\" escaped);
    // false when it is missing or unreadable, and the table stays as it was.
    bool LoadBundle(const std::string& path);
    bool BundleLoaded() const { return bundleLoaded_; }

    std::string Text(int number) const;

private:
    std::map<int, std::string> bundle_;
    bool bundleLoaded_ = false;
};

// The process's table (start-up selects the bundle).
TextTable& Texts();
