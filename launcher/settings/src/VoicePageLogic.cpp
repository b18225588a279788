/*
 * Keeps the voice page's settings in two places: the volume keys and their copy keys. Read takes
 * every volume and the surround choice from the copies. SetVolumes writes every volume key first
 * and then every copy. Surround goes to a bool key and a 0/1 copy. Global focus is a single bool
 * read and written directly.
 */
#include "settings/VoicePageLogic.h"

using namespace SettingKeys;

namespace {

struct VolumeKeys {
    IntKey volume;
    IntKey copy;
};

// The loops pick keys by array position, so this order decides which key slot i of the volumes
// array maps to.
constexpr VolumeKeys kVolumeKeys[] = {
    {kVolumeBgm, kCopyBgm},
    {kVolumeSe, kCopySe},
    {kVolumeVoice, kCopyVoice},
    {kVolumeMovie, kCopyMovie},
};

}  // namespace

VoicePageLogic::State VoicePageLogic::Read()
{
    State state;
    for (size_t i = 0; i < state.volumes.size(); ++i)
        state.volumes[i] = settings_.ReadInt(kVolumeKeys[i].copy);
    // Only the int copy decides surround here; the kSurround bool that ChooseSurround also writes
    // is never read back.
    state.surround = settings_.ReadInt(kCopySurround) == 1 ? kOn : kOff;
    state.globalFocus = settings_.ReadBool(kGlobalFocus) ? kOn : kOff;
    return state;
}

void VoicePageLogic::SetVolumes(const Volumes& volumes)
{
    for (size_t i = 0; i < volumes.size(); ++i)
        settings_.WriteInt(kVolumeKeys[i].volume, volumes[i]);
    for (size_t i = 0; i < volumes.size(); ++i)
        settings_.WriteInt(kVolumeKeys[i].copy, volumes[i]);
}

void VoicePageLogic::ChooseSurround(int index)
{
    settings_.WriteBool(kSurround, index == kOn);
    settings_.WriteInt(kCopySurround, index == kOn ? 1 : 0);
}

void VoicePageLogic::ChooseGlobalFocus(int index)
{
    settings_.WriteBool(kGlobalFocus, index == kOn);
}
