/*
 * Connects the Screen page's controls to UserSettings: the display mode, a window size from the
 * fixed size list, the interface size and the monitor. Read turns stored values into list indexes,
 * and the Choose methods write the choices back. Choosing a mode also turns exclusive full screen
 * off, which leaves either the window or the virtual full screen.
 */
#include "settings/ScreenPageLogic.h"

#include <algorithm>
#include <cstdio>

using namespace SettingKeys;

ScreenPageLogic::ScreenPageLogic(UserSettings& settings, int monitorCount)
    : settings_(settings), monitorCount_(std::max(monitorCount, 1))
{
}

std::string ScreenPageLogic::SizeText(UserSettings::WindowSize size)
{
    // The height is divided by a sixteenth of the width, in integers: 1920*1080 gives 1080/120 =
    // 9, shown as "(16:9)"; 1024*768 gives 768/64 = 12, shown as "(4:3)"; 1280*800 gives 10, shown
    // as "(16:10)".
    const int quotient = size.height / (size.width / 16);
    const bool fourToThree = quotient == 12;
    char text[48];
    std::snprintf(text, sizeof text, "%d*%d (%d:%d)", size.width, size.height, fourToThree ? 4 : 16,
                  fourToThree ? 3 : quotient);
    return text;
}

std::vector<std::string> ScreenPageLogic::SizeTexts()
{
    std::vector<std::string> texts;
    for (const UserSettings::WindowSize& size : UserSettings::kSizeList)
        texts.push_back(SizeText(size));
    return texts;
}

std::vector<std::string> ScreenPageLogic::MonitorTexts() const
{
    std::vector<std::string> texts;
    // Labels count from 1, while the monitor index stored counts from 0.
    for (int number = 1; number <= monitorCount_; ++number)
        texts.push_back(std::to_string(number));
    return texts;
}

ScreenPageLogic::State ScreenPageLogic::Read()
{
    State state;
    state.mode = settings_.ReadBool(SettingKeys::kVirtualFullScreen) ? kVirtualFullScreen : kWindowMode;
    state.sizeListEnabled = SizeListEnabled(state.mode);
    // Clamped to the largest entry, so a stored size outside the list
    // matches nothing and shows the first entry.
    const UserSettings::WindowSize largest = UserSettings::kSizeList.back();
    const UserSettings::WindowSize stored{settings_.ReadInt(kWindowWidth.path, kWindowWidth.min, largest.width),
                                        settings_.ReadInt(kWindowHeight.path, kWindowHeight.min, largest.height)};
    const auto& list = UserSettings::kSizeList;
    const auto found = std::find(list.begin(), list.end(), stored);
    // The index of the matching entry; no match gives 0.
    state.sizeIndex = found == list.end() ? 0 : static_cast<int>(found - list.begin());
    state.interfaceSize = settings_.ReadInt(kInterfaceSize);
    // A stored monitor beyond the attached ones reads as the last one.
    state.monitor = settings_.ReadInt(kDisplayNo.path, kDisplayNo.min, monitorCount_ - 1);
    return state;
}

void ScreenPageLogic::ChooseMode(int mode, int interfaceSize)
{
    settings_.WriteBool(kFullScreen, false);
    settings_.WriteBool(SettingKeys::kVirtualFullScreen, mode == kVirtualFullScreen);
    settings_.WriteInt(kInterfaceSize, interfaceSize);
}

void ScreenPageLogic::ChooseMonitor(int index)
{
    settings_.WriteInt(kDisplayNo, index);
}

void ScreenPageLogic::ChooseSize(int index)
{
    // An index outside the list writes nothing.
    if (index < 0 || index >= static_cast<int>(UserSettings::kSizeList.size()))
        return;
    const UserSettings::WindowSize size = UserSettings::kSizeList[static_cast<size_t>(index)];
    settings_.WriteInt(kWindowWidth, size.width);
    settings_.WriteInt(kWindowHeight, size.height);
}

void ScreenPageLogic::ChooseInterfaceSize(int index)
{
    settings_.WriteInt(kInterfaceSize, index);
}
