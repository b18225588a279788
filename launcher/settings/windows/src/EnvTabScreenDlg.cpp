/*
 * Builds a Screen page on ScreenPageLogic whose group titles come from Caption pairs rather than
 * table texts, with the size notice as its only note. The constructor lays out the mode buttons
 * and the monitor, size and interface-size lists, connects each player action to the logic, then
 * calls Refresh. Refresh copies the logic's State into the controls; ChooseMode updates the logic
 * and the size list's enabled state.
 */
#include "settingswindows/EnvTabScreenDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "PageControls.h"
#include "SettingsTexts.h"

namespace {

// Entries are appended in order, so a list index is the index the logic's Choose calls expect.
void Fill(QComboBox& list, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        list.addItem(QString::fromStdString(text));
}

}  // namespace

EnvTabScreenDlg::EnvTabScreenDlg(KelSetting& settings, int monitorCount, QWidget* parent)
    : QWidget(parent), logic_(settings, monitorCount)
{
    PreparePage(*this, kTemplate);

    PlaceControl<QGroupBox>(this, 0, {16, 8, 720, 76})->setTitle(Caption("ウインドウモード", "Window Mode"));
    windowMode_ = PlaceControl<QRadioButton>(this, 1045, {40, 40, 300, 28});
    windowMode_->setText(Caption("ウインドウモード表示", "Window mode"));
    virtualFullScreen_ = PlaceControl<QRadioButton>(this, 1047, {360, 40, 340, 28});
    virtualFullScreen_->setText(Caption("仮想フルスクリーン表示", "Virtual full screen"));

    PlaceControl<QLabel>(this, 1091, {28, 116, 150, 28})->setText(TableText(117));
    monitors_ = PlaceControl<QComboBox>(this, 1033, {190, 116, 120, 28});
    Fill(*monitors_, logic_.MonitorTexts());

    PlaceControl<QGroupBox>(this, 0, {16, 192, 720, 116})->setTitle(Caption("画面サイズ", "Screen Size"));
    sizes_ = PlaceControl<QComboBox>(this, 1029, {40, 224, 260, 28});
    Fill(*sizes_, ScreenPageLogic::SizeTexts());
    // Word wrap keeps a long table text inside the label's 680-pixel width.
    auto* notice = PlaceControl<QLabel>(this, 1131, {40, 260, 680, 40});
    notice->setWordWrap(true);
    notice->setText(TableText(620));

    PlaceControl<QGroupBox>(this, 0, {16, 324, 720, 76})
        ->setTitle(Caption("文字の大きさ（『ZARN』ブロック専用）", "Text Size (ZARN block only)"));
    interfaceSizes_ = PlaceControl<QComboBox>(this, 1030, {40, 356, 320, 28});
    // The list's index, 0 to 4, is what ChooseInterfaceSize receives and what Refresh's
    // interfaceSize selects.
    for (const int text : {130, 131, 132, 618, 619})
        interfaceSizes_->addItem(TableText(text));

    connect(windowMode_, &QRadioButton::clicked, this, [this] { ChooseMode(ScreenPageLogic::kWindowMode); });
    connect(virtualFullScreen_, &QRadioButton::clicked, this,
            [this] { ChooseMode(ScreenPageLogic::kVirtualFullScreen); });
    // activated: the player's choices only, not the page's own filling.
    connect(monitors_, &QComboBox::activated, this, [this](int index) { logic_.ChooseMonitor(index); });
    connect(sizes_, &QComboBox::activated, this, [this](int index) { logic_.ChooseSize(index); });
    connect(interfaceSizes_, &QComboBox::activated, this,
            [this](int index) { logic_.ChooseInterfaceSize(index); });
    // setChecked and setCurrentIndex emit neither clicked nor activated, so this first Refresh
    // writes nothing back to the settings.
    Refresh();
}

QRadioButton* EnvTabScreenDlg::ModeButton(int mode) const
{
    // Any mode other than virtual full screen maps to the window-mode button.
    return mode == ScreenPageLogic::kVirtualFullScreen ? virtualFullScreen_ : windowMode_;
}

void EnvTabScreenDlg::Refresh()
{
    const ScreenPageLogic::State state = logic_.Read();
    ModeButton(state.mode)->setChecked(true);
    sizes_->setEnabled(state.sizeListEnabled);
    sizes_->setCurrentIndex(state.sizeIndex);
    interfaceSizes_->setCurrentIndex(state.interfaceSize);
    monitors_->setCurrentIndex(state.monitor);
}

void EnvTabScreenDlg::ChooseMode(int mode)
{
    logic_.ChooseMode(mode, interfaceSizes_->currentIndex());
    // Enables or disables the size list for the new mode directly, leaving the other controls as
    // they are.
    sizes_->setEnabled(ScreenPageLogic::SizeListEnabled(mode));
}
