#pragma once

#include <QWebEnginePage>

#include "weblogic/NavigationRule.h"

class QWebEngineProfile;

// The launcher page's document: every navigation passes the navigation rule
// before it happens, new windows included, and the page finds the external
// object the launcher offers it.
class LauncherWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    LauncherWebPage(QWebEngineProfile* profile, QObject* parent);

    NavigationRule& Rule() { return rule_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    NavigationRule rule_;
};
