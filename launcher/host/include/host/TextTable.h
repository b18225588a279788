#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The texts a player sees, by number: the launcher's own Japanese table, or
// the overseas bundle "zarnlauncher_na.dll" when it was loaded. A number the
// loaded bundle lacks falls back to the built-in table; an unknown number
// gives an empty text. The bundle also carries images by number, which the
// windows paint instead of their built-in skin bitmaps, and window icons.
class TextTable {
public:
    // The built-in Japanese table.
    TextTable();
    // Another program's built-in table, in the bundle's format.
    explicit TextTable(std::string_view builtInTable);

    // Reads a bundle file: a tar archive of "texts.txt", images
    // "bitmaps/<number>.png" and icons "icons/<number>.png", or a texts file
    // alone. Texts are lines
    // "number<TAB>text" with "\n" and "\\" escaped. False when the file is
    // missing, unreadable or a damaged archive, and the table stays as it was.
    bool LoadBundle(const std::string& path);
    bool BundleLoaded() const { return bundleLoaded_; }

    std::string Text(int number) const;

    // The loaded bundle's image of resource number `number` (the file's
    // bytes); nullptr when the bundle has none of that number.
    const std::string* BundleImage(int number) const;
    // The loaded bundle's icon of resource number `number`, as BundleImage.
    const std::string* BundleIcon(int number) const;

private:
    std::optional<std::map<int, std::string>> ownBuiltIn_;  // the launcher's when empty
    std::map<int, std::string> bundle_;
    std::map<int, std::string> images_;
    std::map<int, std::string> icons_;
    bool bundleLoaded_ = false;
};

// The process's table (start-up selects the bundle).
TextTable& Texts();
