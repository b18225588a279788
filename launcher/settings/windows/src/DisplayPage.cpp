/*
 * Builds the Screen page and keeps it in step with ScreenPageLogic. The constructor lays out the
 * mode buttons and the monitor, size and interface-size lists, wires each control to the logic,
 * then calls Refresh to show the stored values. Player choices go straight to the logic through
 * the signal handlers, and Refresh reads the logic's State back into the controls. Choosing a mode
 * also changes whether the size list can be used.
 */
#include "settingswindows/DisplayPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "PageControls.h"
#include "SettingsTexts.h"

namespace {

// Appends in order, so list index i matches entry i of the given texts, which is the index the
// logic's Choose calls receive.
void Fill(QComboBox& list, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        list.addItem(QString::fromStdString(text));
}

}  // namespace

DisplayPage::DisplayPage(UserSettings& settings, int monitorCount, QWidget* parent)
    : QWidget(parent), logic_(settings, monitorCount)
{
    PreparePage(*this, kTemplate);

    PlaceControl<QGroupBox>(this, 0, {16, 8, 720, 96})->setTitle(TableText(540));
    windowMode_ = PlaceControl<QRadioButton>(this, 1045, {40, 36, 300, 28});
    windowMode_->setText(TableText(541));
    virtualFullScreen_ = PlaceControl<QRadioButton>(this, 1047, {360, 36, 340, 28});
    virtualFullScreen_->setText(TableText(542));
    PlaceNote(this, 0, 544, {40, 66, 680, 32});

    PlaceControl<QLabel>(this, 1091, {28, 120, 150, 28})->setText(TableText(117));
    monitors_ = PlaceControl<QComboBox>(this, 1033, {190, 120, 120, 28});
    Fill(*monitors_, logic_.MonitorTexts());
    PlaceNote(this, 0, 545, {330, 120, 400, 28});

    PlaceControl<QGroupBox>(this, 0, {16, 168, 720, 116})->setTitle(TableText(543));
    sizes_ = PlaceControl<QComboBox>(this, 1029, {40, 200, 260, 28});
    Fill(*sizes_, ScreenPageLogic::SizeTexts());
    PlaceNote(this, 1131, 620, {40, 236, 680, 40});

    PlaceControl<QGroupBox>(this, 0, {16, 300, 720, 104})->setTitle(TableText(546));
    interfaceSizes_ = PlaceControl<QComboBox>(this, 1030, {40, 332, 320, 28});
    // Five entries in this order; the position chosen here, 0 to 4, is what ChooseInterfaceSize
    // gets.
    for (const int text : {130, 131, 132, 618, 619})
        interfaceSizes_->addItem(TableText(text));
    PlaceNote(this, 0, 547, {40, 366, 680, 32});

    connect(windowMode_, &QRadioButton::clicked, this, [this] { ChooseMode(ScreenPageLogic::kWindowMode); });
    connect(virtualFullScreen_, &QRadioButton::clicked, this,
            [this] { ChooseMode(ScreenPageLogic::kVirtualFullScreen); });
    // activated: the player's choices only, not the page's own filling.
    connect(monitors_, &QComboBox::activated, this, [this](int index) { logic_.ChooseMonitor(index); });
    connect(sizes_, &QComboBox::activated, this, [this](int index) { logic_.ChooseSize(index); });
    connect(interfaceSizes_, &QComboBox::activated, this,
            [this](int index) { logic_.ChooseInterfaceSize(index); });
    // Runs after the connections, but setChecked and setCurrentIndex emit neither clicked nor
    // activated, so showing the stored values writes nothing back.
    Refresh();
}

QRadioButton* DisplayPage::ModeButton(int mode) const
{
    // Any mode other than virtual full screen, an unknown one included, checks the window-mode
    // button.
    return mode == ScreenPageLogic::kVirtualFullScreen ? virtualFullScreen_ : windowMode_;
}

void DisplayPage::Refresh()
{
    const ScreenPageLogic::State state = logic_.Read();
    ModeButton(state.mode)->setChecked(true);
    sizes_->setEnabled(state.sizeListEnabled);
    sizes_->setCurrentIndex(state.sizeIndex);
    interfaceSizes_->setCurrentIndex(state.interfaceSize);
    monitors_->setCurrentIndex(state.monitor);
}

void DisplayPage::ChooseMode(int mode)
{
    // The logic gets the interface-size list's current index together with the new mode.
    logic_.ChooseMode(mode, interfaceSizes_->currentIndex());
    // The size list follows the mode at once, without a full Refresh.
    sizes_->setEnabled(ScreenPageLogic::SizeListEnabled(mode));
}
