#pragma once

#include <array>

#include "settings/UserSettings.h"

// What the Voice page of the settings dialog shows and writes: four volumes
// (music, sound effects, voice, movies), surround sound and the
// global-focus sound. The game keeps each volume twice; both copies are
// written together.
class VoicePageLogic {
public:
    static constexpr int kOn = 0;
    static constexpr int kOff = 1;
    static constexpr int kVolumeMin = 0;
    static constexpr int kVolumeMax = 100;

    using Volumes = std::array<int, 4>;  // music, sound effects, voice, movies

    struct State {
        Volumes volumes{};
        int surround = kOff;
        int globalFocus = kOff;
    };

    explicit VoicePageLogic(UserSettings& settings) : settings_(settings) {}

    // The page as the settings have it; reads only.
    State Read();

    // After any track bar moved: all four volumes in both places.
    void SetVolumes(const Volumes& volumes);
    // Radio index kOn or kOff.
    void ChooseSurround(int index);
    void ChooseGlobalFocus(int index);

private:
    UserSettings& settings_;
};
