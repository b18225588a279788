/*
 * Builds the sound page of the settings dialog. Four volume sliders come first, each with a number
 * label, followed by two ON/OFF radio pairs, and every control is bound to a VoicePageLogic over
 * the user settings. Moving any slider passes all four values to the logic at once and updates the
 * labels. Clicking a radio button passes its index on. Refresh reads the logic's state back into
 * the controls without writing anything. It runs once at construction and can run again when the
 * stored values change under the page.
 */
#include "settingswindows/SoundPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "PageControls.h"
#include "SettingsTexts.h"

namespace {

// Control identifiers and title text for one volume row: the slider, its number label, the group
// box around them, and the group's title text number.
struct VolumeControls {
    int bar;
    int label;
    int group;
    int title;
};

// One row per slider, in slider order. Index 0 is the row that the dialog tests move as the music
// volume.
constexpr VolumeControls kVolumes[] = {
    {1031, 1048, 1076, 560},
    {1032, 1049, 1077, 561},
    {1033, 1050, 1078, 562},
    {1056, 1058, 1079, 563},
};

// An ON / OFF pair in its group, ON at index 0, with a note on what it does.
std::array<QRadioButton*, 2> RadioPair(QWidget* page, int group, int on, int off, const QRect& rect, int title,
                                       int note)
{
    // The group box gets the caller's rectangle. The buttons and note are placed in box
    // coordinates, so the pair moves with the box.
    auto* box = PlaceControl<QGroupBox>(page, group, rect);
    box->setTitle(TableText(title));
    std::array<QRadioButton*, 2> pair{PlaceControl<QRadioButton>(box, on, {24, 28, 100, 28}),
                                      PlaceControl<QRadioButton>(box, off, {136, 28, 100, 28})};
    pair[0]->setText("ON");
    pair[1]->setText("OFF");
    // The note starts right of the OFF button. For the 720-wide groups used here it is 720 - 264 =
    // 456 wide, so it ends at 704, 16 pixels inside the box's right edge.
    PlaceNote(box, 0, note, {248, 24, rect.width() - 264, 36});
    return pair;
}

}  // namespace

// Controls must exist before Refresh runs at the end, because Refresh indexes bars_, labels_ and
// both radio pairs.
SoundPage::SoundPage(UserSettings& settings, QWidget* parent) : QWidget(parent), logic_(settings)
{
    PreparePage(*this, kTemplate);

    for (size_t i = 0; i < bars_.size(); ++i) {
        const VolumeControls& controls = kVolumes[i];
        // Rows are 80 pixels apart in 68-pixel groups. Row 0 starts at 8 and row 3 at 248, ending
        // at 316, which leaves room for the radio groups at 332 and 412.
        const int top = 8 + static_cast<int>(i) * 80;
        PlaceControl<QGroupBox>(this, controls.group, {16, top, 720, 68})
            ->setTitle(TableText(controls.title));
        bars_[i] = PlaceControl<QSlider>(this, controls.bar, {40, top + 30, 560, 28});
        bars_[i]->setOrientation(Qt::Horizontal);
        bars_[i]->setRange(VoicePageLogic::kVolumeMin, VoicePageLogic::kVolumeMax);
        labels_[i] = PlaceControl<QLabel>(this, controls.label, {620, top + 30, 80, 28});
        labels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every slider triggers the same handler, which collects all four values rather than just
        // the moved one.
        connect(bars_[i], &QSlider::valueChanged, this, [this] { OnVolumeMoved(); });
    }

    // The surround group sits below the fourth volume row. Its ON button sends kOn and its OFF
    // button sends kOff, so those constants must be the pair's indexes 0 and 1.
    surround_ = RadioPair(this, 1080, 1027, 1028, {16, 332, 720, 68}, 564, 566);
    globalFocus_ = RadioPair(this, 1081, 1029, 1030, {16, 412, 720, 68}, 565, 567);
    // The global focus pair is still built and wired, but its group box is hidden, so the player
    // never sees it.
    globalFocus_[0]->parentWidget()->hide();
    // The radio buttons use clicked rather than toggled, so the setChecked calls in Refresh reach
    // no logic call. Only a player's click or click() does.
    for (int index : {VoicePageLogic::kOn, VoicePageLogic::kOff}) {
        connect(surround_[static_cast<size_t>(index)], &QRadioButton::clicked, this,
                [this, index] { logic_.ChooseSurround(index); });
        connect(globalFocus_[static_cast<size_t>(index)], &QRadioButton::clicked, this,
                [this, index] { logic_.ChooseGlobalFocus(index); });
    }
    // Fills the controls from the stored values before the page is first shown.
    Refresh();
}

// Shows the logic's stored state. The stored surround and global focus values are used directly as
// indexes into the two-button arrays, so they must be 0 or 1.
void SoundPage::Refresh()
{
    const VoicePageLogic::State state = logic_.Read();
    for (size_t i = 0; i < bars_.size(); ++i) {
        // Showing the stored value is no change of it.
        const QSignalBlocker blocker(bars_[i]);
        bars_[i]->setValue(state.volumes[i]);
    }
    // The blocked sliders emit no valueChanged, so the labels are refreshed here instead.
    ShowVolumes();
    // Checking one button of an auto-exclusive pair clears the other, so only the stored choice
    // needs setting.
    surround_[static_cast<size_t>(state.surround)]->setChecked(true);
    globalFocus_[static_cast<size_t>(state.globalFocus)]->setChecked(true);
}

// Sends the full set of slider values. For example, if bars read 30, 40, 50, 60 and the first
// moves to 55, the logic gets {55, 40, 50, 60}.
void SoundPage::OnVolumeMoved()
{
    // Zero-initialised so that any entry beyond the sliders is 0 rather than garbage.
    VoicePageLogic::Volumes volumes{};
    for (size_t i = 0; i < bars_.size(); ++i)
        volumes[i] = bars_[i]->value();
    logic_.SetVolumes(volumes);
    ShowVolumes();
}

// Labels show each slider's current value, whether it came from the player or from Refresh.
void SoundPage::ShowVolumes()
{
    for (size_t i = 0; i < bars_.size(); ++i)
        labels_[i]->setText(QString::number(bars_[i]->value()));
}
