#pragma once

#include <functional>

class QWidget;

// The Feature page's ways out of the launcher's settings: the connection
// test, the environment report and the desktop's network settings, each
// run over `parent`. The caller fills them; a missing one does nothing.
struct FeaturePageActions {
    std::function<void(QWidget* parent)> connectionTest;
    std::function<void(QWidget* parent)> environmentReport;
    std::function<void(QWidget* parent)> internetProperties;
};
