/*
 * Builds a Voice page over VoicePageLogic: four volume sliders with value labels, laid out from
 * the kVolumes table, then ON/OFF pairs for surround and global focus, the second of which is
 * hidden. A slider move sends all four volumes to the logic at once and updates the labels; a
 * radio click sends the chosen index. Refresh shows the stored state with slider signals blocked,
 * so reading it never writes.
 */
#include "settingswindows/EnvTabVoiceDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "PageControls.h"
#include "SettingsTexts.h"

namespace {

// One row of the page: the identifiers of the slider, value label and group box, plus the title's
// two captions.
struct VolumeControls {
    int bar;
    int label;
    int group;
    const char* japanese;
    const char* english;
};

// Order matters: row i is state.volumes[i] in Refresh and volumes[i] in OnVolumeMoved.
constexpr VolumeControls kVolumes[] = {
    {1031, 1048, 1076, "BGM音量", "Music Volume"},
    {1032, 1049, 1077, "SE音量", "Sound Effects Volume"},
    {1033, 1050, 1078, "ボイス音量", "Voice Volume"},
    {1056, 1058, 1079, "ゲーム内再生動画音量", "In-game Movie Volume"},
};

// An ON / OFF pair in its group; ON is index 0.
std::array<QRadioButton*, 2> RadioPair(QWidget* page, int group, int on, int off, const QRect& rect,
                                       const QString& title)
{
    auto* box = PlaceControl<QGroupBox>(page, group, rect);
    box->setTitle(title);
    std::array<QRadioButton*, 2> pair{PlaceControl<QRadioButton>(box, on, {24, 28, 120, 28}),
                                      PlaceControl<QRadioButton>(box, off, {160, 28, 120, 28})};
    pair[0]->setText("ON");
    pair[1]->setText("OFF");
    return pair;
}

}  // namespace

EnvTabVoiceDlg::EnvTabVoiceDlg(KelSetting& settings, QWidget* parent) : QWidget(parent), logic_(settings)
{
    PreparePage(*this, kTemplate);

    for (size_t i = 0; i < bars_.size(); ++i) {
        const VolumeControls& controls = kVolumes[i];
        // Rows are 80 pixels apart, so row 3 starts at 248 and ends at 316, just above the
        // surround group at 332.
        const int top = 8 + static_cast<int>(i) * 80;
        PlaceControl<QGroupBox>(this, controls.group, {16, top, 720, 68})
            ->setTitle(Caption(controls.japanese, controls.english));
        bars_[i] = PlaceControl<QSlider>(this, controls.bar, {40, top + 30, 560, 28});
        bars_[i]->setOrientation(Qt::Horizontal);
        bars_[i]->setRange(VoicePageLogic::kVolumeMin, VoicePageLogic::kVolumeMax);
        labels_[i] = PlaceControl<QLabel>(this, controls.label, {620, top + 30, 80, 28});
        labels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(bars_[i], &QSlider::valueChanged, this, [this] { OnVolumeMoved(); });
    }

    surround_ = RadioPair(this, 1080, 1027, 1028, {16, 332, 720, 68}, Caption("サラウンド設定", "Surround Sound"));
    globalFocus_ = RadioPair(this, 1081, 1029, 1030, {16, 412, 720, 68},
                             Caption("グローバルフォーカスサウンド設定", "Sound in the Background"));
    // Hides the whole global-focus group box, the buttons' parent; Refresh still checks its
    // buttons.
    globalFocus_[0]->parentWidget()->hide();
    // The same index picks the button from the pair and is the value sent to the logic, so ON in
    // slot 0 has to be kOn.
    for (int index : {VoicePageLogic::kOn, VoicePageLogic::kOff}) {
        connect(surround_[static_cast<size_t>(index)], &QRadioButton::clicked, this,
                [this, index] { logic_.ChooseSurround(index); });
        connect(globalFocus_[static_cast<size_t>(index)], &QRadioButton::clicked, this,
                [this, index] { logic_.ChooseGlobalFocus(index); });
    }
    Refresh();
}

void EnvTabVoiceDlg::Refresh()
{
    const VoicePageLogic::State state = logic_.Read();
    for (size_t i = 0; i < bars_.size(); ++i) {
        // Showing the stored value is no change of it.
        const QSignalBlocker blocker(bars_[i]);
        bars_[i]->setValue(state.volumes[i]);
    }
    // The labels are set once after all the values, since the blocked signals kept OnVolumeMoved
    // from running.
    ShowVolumes();
    // state.surround and state.globalFocus serve as array indices, so they have to be 0 or 1.
    surround_[static_cast<size_t>(state.surround)]->setChecked(true);
    globalFocus_[static_cast<size_t>(state.globalFocus)]->setChecked(true);
}

void EnvTabVoiceDlg::OnVolumeMoved()
{
    // Gathers every slider, not only the one that moved, so the logic always gets a full set.
    VoicePageLogic::Volumes volumes{};
    for (size_t i = 0; i < bars_.size(); ++i)
        volumes[i] = bars_[i]->value();
    logic_.SetVolumes(volumes);
    ShowVolumes();
}

void EnvTabVoiceDlg::ShowVolumes()
{
    for (size_t i = 0; i < bars_.size(); ++i)
        labels_[i]->setText(QString::number(bars_[i]->value()));
}
