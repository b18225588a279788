#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QVariant>
#include <QWebEnginePage>

#include "support/Eventually.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"
#include "webtest/OpenerStandIn.h"
#include "webview/LauncherWebView.h"

namespace {

// The window thread keeps running while a test waits for the page.
bool ProcessEventsUntil(const std::function<bool()>& condition)
{
    return testsupport::Eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    });
}

class LauncherWebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        site.WriteFile("index.html", R"(<!DOCTYPE html>
<html><head><title>home</title>
<script>window.seenAtStart = String(window.external.xxyyzz);</script>
</head><body>
<a id="away" href="/other.html">away</a>
<a id="popup" href="/popup.html" target="_blank">popup</a>
<a id="res" href="res://ieframe.dll/navcancl.htm">res</a>
<form id="form" action="/form.html"><input name="q" value="1"></form>
</body></html>)");
        site.WriteFile("other.html", "<!DOCTYPE html><title>other</title>");
    }

    bool Load(const std::function<void()>& start)
    {
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        start();
        return ProcessEventsUntil([&] { return !finished.isEmpty(); }) && finished.takeFirst().at(0).toBool();
    }

    QString Run(const QString& script)
    {
        QVariant result;
        bool done = false;
        view.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(ProcessEventsUntil([&] { return done; })) << script.toStdString();
        return result.toString();
    }

    std::vector<std::string> AwaitOpened(size_t count)
    {
        ProcessEventsUntil([&] { return opener.Opened().size() >= count; });
        return opener.Opened();
    }

    testsupport::TemporaryDirectory site;
    testsupport::NginxServer nginx{site.Path()};
    webtest::OpenerStandIn opener;
    LauncherWebView view;
};

TEST_F(LauncherWebViewTest, HomePageLoadsAsTheLauncher)
{
    const std::string home = nginx.Url("index.html");
    ASSERT_TRUE(Load([&] { view.ShowHomePage(home); }));
    EXPECT_EQ(view.title(), "home");
    EXPECT_EQ(view.HomePage(), home);
    EXPECT_EQ(Run("navigator.userAgent"), LauncherWebView::kUserAgent);
    EXPECT_EQ(Run("window.seenAtStart"), "Wibble") << "the external object is there before the page's scripts";
    EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(LauncherWebViewTest, EveryOtherAddressOpensInTheDefaultBrowserAndThePageStays)
{
    const std::string home = nginx.Url("index.html");
    ASSERT_TRUE(Load([&] { view.ShowHomePage(home); }));
    const struct {
        const char* script;
        std::string opened;
    } cases[] = {
        {"document.getElementById('away').click()", nginx.Url("other.html")},
        {"document.getElementById('popup').click()", nginx.Url("popup.html")},
        {"window.open('/other.html?w=1')", nginx.Url("other.html?w=1")},
        {"location.href = '/other.html?s=1'", nginx.Url("other.html?s=1")},
        {"document.getElementById('form').submit()", nginx.Url("form.html?q=1")},
        {"location.href = 'mailto:support@example.com'", "mailto:support@example.com"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Run(cases[i].script);
        const auto opened = AwaitOpened(i + 1);
        ASSERT_EQ(opened.size(), i + 1) << cases[i].script;
        EXPECT_EQ(opened.back(), cases[i].opened);
    }
    EXPECT_EQ(view.url().toString().toStdString(), home);
    EXPECT_EQ(Run("document.title"), "home");
    EXPECT_EQ(nginx.RequestCount("/other.html") + nginx.RequestCount("/popup.html") + nginx.RequestCount("/form.html"),
              0u);
}

TEST_F(LauncherWebViewTest, BrowserPagesAreDroppedSilently)
{
    ASSERT_TRUE(Load([&] { view.ShowHomePage(nginx.Url("index.html")); }));
    Run("document.getElementById('res').click()");
    // Whatever the first click started is on its way before this one.
    Run("document.getElementById('away').click()");
    EXPECT_EQ(AwaitOpened(1), std::vector<std::string>{nginx.Url("other.html")});
    EXPECT_EQ(Run("document.title"), "home");
}

TEST_F(LauncherWebViewTest, NothingIsInterceptedBeforeTheHomePageIsSet)
{
    ASSERT_TRUE(Load([&] { view.load(QUrl(QString::fromStdString(nginx.Url("index.html")))); }));
    ASSERT_TRUE(Load([&] { Run("document.getElementById('away').click()"); }));
    EXPECT_EQ(view.title(), "other");
    EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(LauncherWebViewTest, ExternalObjectKnowsNamesBeginningWithXxy)
{
    ASSERT_TRUE(Load([&] { view.ShowHomePage(nginx.Url("index.html")); }));
    const struct {
        const char* name;
        const char* read;
    } cases[] = {
        {"xxyyzz", "Wibble"},
        {"xxy", "Wibble"},
        {"xxyAnything", "Wibble"},
        {"ｘｘｙ", "Wibble"},
        {"xｘy", "Wibble"},
        {"ｘｘｙｙｚｚ", "Wibble"},
        {"XXY", "undefined"},
        {"ＸＸＹ", "undefined"},
        {"xx", "undefined"},
        {"xyx", "undefined"},
        {"", "undefined"},
        {"toString", "undefined"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(Run("String(window.external['" + name + "'])"), c.read) << c.name;
        EXPECT_EQ(Run("String('" + name + "' in window.external)"), c.read == std::string("Wibble") ? "true" : "false")
            << c.name;
    }
    const auto throws = [&](const QString& statement) {
        return Run("(function () { try { " + statement + "; return 'no'; } catch (e) { return 'threw'; } })()");
    };
    EXPECT_EQ(throws("window.external.unknownName = 1"), "threw");
    EXPECT_EQ(throws("window.external.unknownName()"), "threw");
    EXPECT_EQ(throws("window.external.xxyyzz = 1"), "no");
    EXPECT_EQ(Run("window.external.xxyyzz"), "Wibble") << "an assignment changes nothing";
}

}  // namespace
