/*
 * Keeps the visible and enabled state of each main window control, and calls the observer only
 * when a state actually changes. A control missing from the map counts as visible and enabled.
 */
#include "uilogic/MainDialogControls.h"

MainDialogControls::MainDialogControls()
{
    // The file check starts disabled, and MainDialogLogic::Initialize enables it only for editions
    // that run updates.
    states_[MainControl::kFileCheck].enabled = false;
    for (const MainControl hidden : {MainControl::kExit, MainControl::kOpenIdSelect, MainControl::kOpenIdStart})
        states_[hidden] = {false, false};
    for (const MainControl hidden : {MainControl::kHiddenStart, MainControl::kUnusedLine, MainControl::kDebugSettings,
                                     MainControl::kProgress})
        states_[hidden].visible = false;
}

void MainDialogControls::Show(MainControl control, bool visible)
{
    State& state = states_[control];
    // Repeating the current state notifies nothing.
    if (state.visible == visible)
        return;
    state.visible = visible;
    if (observer_)
        observer_(control);
}

void MainDialogControls::Enable(MainControl control, bool enabled)
{
    State& state = states_[control];
    if (state.enabled == enabled)
        return;
    state.enabled = enabled;
    if (observer_)
        observer_(control);
}

bool MainDialogControls::Visible(MainControl control) const
{
    const auto it = states_.find(control);
    return it == states_.end() || it->second.visible;
}

bool MainDialogControls::Enabled(MainControl control) const
{
    const auto it = states_.find(control);
    return it == states_.end() || it->second.enabled;
}
