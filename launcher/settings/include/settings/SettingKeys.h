#pragma once

#include <limits>

// The keys of user.zarn the launcher reads or writes, with their type and the
// range a read clamps to. Every other member of Ini belongs to the game and
// is written back untouched.
namespace SettingKeys {

struct BoolKey {
    const char* path;
};

struct IntKey {
    const char* path;
    int min;
    int max;
};

struct StringKey {
    const char* path;
};

inline constexpr int kNoLimitLow = std::numeric_limits<int>::min();
inline constexpr int kNoLimitHigh = std::numeric_limits<int>::max();

// Game window.
inline constexpr IntKey kWindowWidth{"Ini.Windows.Width", 640, 3840};
inline constexpr IntKey kWindowHeight{"Ini.Windows.Height", 480, 2160};
inline constexpr BoolKey kFullScreen{"Ini.Windows.FullScreen"};
inline constexpr BoolKey kVirtualFullScreen{"Ini.Windows.VirtualFullScreen"};
inline constexpr BoolKey kWindowInitialized{"Ini.Windows.Initialized"};
// The upper bound is the number of monitors less one, which the reader applies.
inline constexpr IntKey kDisplayNo{"Ini.Windows.DisplayNo", 0, kNoLimitHigh};
inline constexpr BoolKey kDisableDirectX9Ex{"Ini.Windows.DisableDirectX9Ex"};
inline constexpr BoolKey kDisableMemoryOptimize{"Ini.Windows.DisableMemoryOptimize"};
inline constexpr BoolKey kPadBackgroundUse{"Ini.Windows.PadBackgroundUse"};
inline constexpr IntKey kFrameKeep{"Ini.FrameKeep", kNoLimitLow, kNoLimitHigh};

// Interface scale: 0 standard, 1 x1.2, 2 x1.4, 3 x1.8, 4 x2.2.
inline constexpr IntKey kInterfaceSize{"Ini.Config.Screen.InterfaceSize", 0, 4};
inline constexpr IntKey kMaxScale{"Ini.Config.Screen.MaxScale", kNoLimitLow, kNoLimitHigh};
inline constexpr IntKey kPreferredScale{"Ini.Config.Screen.PreferredScale", kNoLimitLow, kNoLimitHigh};
inline constexpr IntKey kReferenceWidth{"Ini.Config.Screen.ReferenceResolution.X", kNoLimitLow, kNoLimitHigh};
inline constexpr IntKey kReferenceHeight{"Ini.Config.Screen.ReferenceResolution.Y", kNoLimitLow, kNoLimitHigh};

// Sound. The game keeps a second copy of each volume under ConfigR.
inline constexpr IntKey kVolumeBgm{"Ini.Config.Sound.Volume.Bgm", 0, 100};
inline constexpr IntKey kVolumeSe{"Ini.Config.Sound.Volume.Se", 0, 100};
inline constexpr IntKey kVolumeVoice{"Ini.Config.Sound.Volume.Voice", 0, 100};
inline constexpr IntKey kVolumeMovie{"Ini.Config.Sound.Volume.Movie", 0, 100};
inline constexpr IntKey kCopyBgm{"Ini.ConfigR.ConfigId_057", 0, 100};
inline constexpr IntKey kCopySe{"Ini.ConfigR.ConfigId_058", 0, 100};
inline constexpr IntKey kCopyVoice{"Ini.ConfigR.ConfigId_059", 0, 100};
inline constexpr IntKey kCopyMovie{"Ini.ConfigR.ConfigId_060", 0, 100};
inline constexpr IntKey kCopySurround{"Ini.ConfigR.ConfigId_061", 0, 1};
inline constexpr BoolKey kSurround{"Ini.Config.Sound.Play.Surround"};
inline constexpr BoolKey kGlobalFocus{"Ini.Config.Sound.Play.GlobalFocus"};

// Graphics. The Draw keys of the presets are listed with the preset table.
inline constexpr IntKey kDrawLevel{"Ini.Config.Simple.DrawLevel", 1, 6};
inline constexpr IntKey kShaderLevel{"Ini.Config.Draw.ShaderLevel", 0, 2};
// Older form of the shader setting, read only without kShaderLevel.
inline constexpr BoolKey kShaderQuality{"Ini.Config.Draw.ShaderQuality"};
inline constexpr IntKey kTextureResolution{"Ini.Config.Draw.TextureResolution", 0, 2};

inline constexpr BoolKey kMoviePlay{"Ini.Config.Basic.MoviePlay"};
inline constexpr StringKey kLanguage{"Ini.Config.Locale.Language"};
// 0 none, 1 LINE, 2 Twitter.
inline constexpr IntKey kOpenIdKind{"Ini.Config.OpenIDKind", 0, 2};

// Login. The password's value lives in the credential store (see UserSettings).
inline constexpr StringKey kAccount{"Ini.Login.Account"};
inline constexpr BoolKey kSaveAccount{"Ini.Login.SaveAccount"};
inline constexpr StringKey kPassword{"Ini.Login.Password"};
inline constexpr BoolKey kSavePassword{"Ini.Login.SavePassword"};

inline constexpr BoolKey kIsNC{"Ini.IsNC"};
inline constexpr IntKey kVersion{"Ini.Version", 0, 70006};
// 0 the NXD data only, 1 also the older data. The Feature page reads 0 to 3.
inline constexpr IntKey kDataDownload{"Ini.DataDownload", 0, 1};

}  // namespace SettingKeys
