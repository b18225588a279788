#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/Algorithm/SingletonRemoval.h"

namespace Mirev::Directories {

// The process-wide record of the launcher's well-known directories. The
// settings store owns the one registered instance and fills it; file streams
// resolve relative names against the launcher directory.
class StartUpInformation : public Algorithm::SingletonRemoval<StartUpInformation> {
public:
    enum Slot : int {
        kLauncherDirectory = 0,
        kTempDirectory = 2,
        kPicturesDirectory = 3,
        kDataDirectory = 4,
        kSlotCount = 6
    };

    const std::string& Directory(int slot) const;
    void SetDirectory(int slot, std::string path);

    int32_t Value(int index) const { return index >= 0 && index < 2 ? values_[index] : 0; }
    void SetValue(int index, int32_t value)
    {
        if (index >= 0 && index < 2)
            values_[index] = value;
    }

private:
    std::array<std::string, kSlotCount> directories_;
    std::array<int32_t, 2> values_{};
};

}  // namespace Mirev::Directories
