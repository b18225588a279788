#pragma once

#include <functional>

#include <QWidget>

#include "settings/FeaturePageLogic.h"
#include "settingswindows/FeaturePageActions.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The Feature page of the settings dialog (template 205): the network
// settings and the connection test, the choice of game data to download,
// game-pad input in the background, the export and import of the settings
// and the environment report.
class FeaturesPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplate = 205;

    // `overseas`: the download choice is shown but cannot be changed.
    // `imported` runs after a successful import (the dialog reads its pages
    // again).
    FeaturesPage(UserSettings& settings, bool overseas, FeaturePageActions actions,
                 std::function<void()> imported, QWidget* parent);

    // Shows the settings' values again.
    void Refresh();

    QComboBox* DownloadList() const { return download_; }
    // The download rate cap in KiB/s, 0 for none (control 1145).
    QSpinBox* RateLimit() const { return rateLimit_; }
    // The page's buttons by identifier: 1036, 1044, 1032, 1033, 1061.
    QPushButton* Button(int id) const;

private:
    QPushButton* AddButton(int id, int text, const QRect& rect);
    void RunAction(const std::function<void(QWidget*)>& action);
    void Export();
    void Import();

    FeaturePageLogic logic_;
    FeaturePageActions actions_;
    std::function<void()> imported_;
    QComboBox* download_;
    QCheckBox* padBackground_;
    QSpinBox* rateLimit_;
};
