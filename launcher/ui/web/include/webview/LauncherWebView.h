#pragma once

#include <string>

#include <QWebEngineView>

class LauncherWebPage;

// The web view of the main dialog: a display surface for the operators'
// launcher page. No context menu, no scroll bars, no error pages of its own,
// user agent "ZARNLauncher"; links the player clicks leave for the default
// browser.
class LauncherWebView : public QWebEngineView {
    Q_OBJECT

public:
    static constexpr const char* kUserAgent = "ZARNLauncher";

    explicit LauncherWebView(QWidget* parent = nullptr);

    // Keeps `url` as the one page the view shows, and loads it.
    void ShowHomePage(const std::string& url);
    const std::string& HomePage() const;

protected:
    // Presses over the page count as the player's gesture.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LauncherWebPage* page_;
};
