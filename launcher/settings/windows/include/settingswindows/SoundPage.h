#pragma once

#include <array>

#include <QWidget>

#include "settings/VoicePageLogic.h"

class QLabel;
class QRadioButton;
class QSlider;

// The Voice page of the settings dialog (template 204): four volumes with
// their values, surround sound, and the global-focus sound (kept hidden).
// Every change goes to the settings at once.
class SoundPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplate = 204;

    SoundPage(UserSettings& settings, QWidget* parent);

    // Shows the settings' values again.
    void Refresh();

    // Track bars 1031 music, 1032 sound effects, 1033 voice, 1056 movies.
    QSlider* VolumeBar(int index) const { return bars_[static_cast<size_t>(index)]; }
    QLabel* VolumeLabel(int index) const { return labels_[static_cast<size_t>(index)]; }

private:
    void OnVolumeMoved();
    void ShowVolumes();

    VoicePageLogic logic_;
    std::array<QSlider*, 4> bars_{};
    std::array<QLabel*, 4> labels_{};
    std::array<QRadioButton*, 2> surround_{};
    std::array<QRadioButton*, 2> globalFocus_{};
};
