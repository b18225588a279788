#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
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
    // Each poll runs queued events for up to 10 ms and then tests the condition; the answer is
    // whatever Eventually reports.
    return testsupport::Eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    });
}

class LauncherWebViewTest : public ::testing::Test {
protected:
    // Every element is a 200x30 block stacked from the top with no margins, so "away" sits at
    // 0..30 and its centre is 100,15.
    void SetUp() override
    {
        // Links are blocks at known places, so that a click can hit them.
        site.WriteFile("index.html", R"(<!DOCTYPE html>
<html><head><title>home</title>
<style>a, input { display: block; height: 30px; width: 200px; margin: 0; }</style>
<script>window.seenAtStart = String(window.external.xxyyzz);</script>
</head><body style="margin:0">
<a id="away" href="/other.html">away</a>
<a id="popup" href="/popup.html" target="_blank">popup</a>
<a id="res" href="res://ieframe.dll/navcancl.htm">res</a>
<a id="file" href="file:///etc/passwd">file</a>
<a id="smb" href="smb://server/share">smb</a>
<a id="custom" href="zarntest://run/1">custom</a>
<a id="mail" href="mailto:support@example.com">mail</a>
<form id="form" action="/form.html"><input name="q" value="1"><input id="send" type="submit" value="send"></form>
</body></html>)");
        // other.html exists so that a navigation that wrongly went ahead would load and turn the
        // title into "other".
        site.WriteFile("other.html", "<!DOCTYPE html><title>other</title>");
        // The view is shown and sized so the page is laid out and a click has coordinates to land
        // on.
        view.resize(800, 600);
        view.show();
    }

    bool Load(const std::function<void()>& start)
    {
        // The spy is made before the load starts, so an early loadFinished is not missed.
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        start();
        // Returns true only when a load finished and reported success.
        return ProcessEventsUntil([&] { return !finished.isEmpty(); }) && finished.takeFirst().at(0).toBool();
    }

    QString Run(const QString& script)
    {
        QVariant result;
        bool done = false;
        // The result arrives in the callback on the event loop, so Run pumps events until `done`
        // is set.
        view.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(ProcessEventsUntil([&] { return done; })) << script.toStdString();
        // Every script run here returns a string or a number, and toString turns both into text.
        return result.toString();
    }

    // The player's click on the middle of an element of the page.
    void Click(const QString& id)
    {
        // Asks the page for the element's centre in viewport coordinates, for example "100,15" for
        // "away".
        const QStringList at =
            Run("(function () { var r = document.getElementById('" + id +
                "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ',' +"
                " Math.round(r.top + r.height / 2); })()")
                .split(',');
        ASSERT_EQ(at.size(), 2) << id.toStdString();
        // The focus proxy is the engine's input widget, a child of the view that carries its event
        // filter; a press there counts as the player's gesture.
        QWidget* surface = view.focusProxy();
        ASSERT_NE(surface, nullptr);
        // mouseClick sends both a press and a release.
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(at[0].toInt(), at[1].toInt()));
    }

    std::vector<std::string> AwaitOpened(size_t count)
    {
        // The wait's own result is ignored, because callers check the size of what comes back.
        ProcessEventsUntil([&] { return opener.Opened().size() >= count; });
        return opener.Opened();
    }

    // Once the player's click on a web link has reached the desktop, what a
    // navigation before it sent there would have reached it first (the
    // opener runs detached, and had its head start). A late navigation from
    // an earlier click may still use up this click, as a quick second click
    // of a player's would be; then the player clicks again.
    std::vector<std::string> OpenedBeforeAClickOn(const QString& id, const std::string& url)
    {
        // Tries up to three clicks, each with up to 10 s for the opener to record something.
        for (int attempt = 0; attempt < 3 && opener.Opened().empty(); ++attempt) {
            Click(id);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (opener.Opened().empty() && std::chrono::steady_clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const auto opened = AwaitOpened(1);
        EXPECT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), url);
        // Returns everything except the last entry, which is what earlier navigations sent.
        return {opened.begin(), opened.end() - (opened.empty() ? 0 : 1)};
    }

    testsupport::TemporaryDirectory site;
    // /bounce and /bounce-custom answer 302 with addresses of schemes other than http.
    testsupport::NginxServer nginx{site.Path(), {.extraServerConfig = "location = /bounce { return 302 smb://server/share; }"
                                                                      " location = /bounce-custom { return 302 zarntest://run/2; }"}};
    webtest::OpenerStandIn opener;
    // Declared last, so it is destroyed first, before the opener and the server it uses.
    LauncherWebView view;
};

TEST_F(LauncherWebViewTest, HomePageLoadsAsTheLauncher)
{
    const std::string home = nginx.Url("index.html");
    ASSERT_TRUE(Load([&] { view.ShowHomePage(home); }));
    EXPECT_EQ(view.title(), "home");
    // The test url already has a path, so ShowHomePage stores it unchanged.
    EXPECT_EQ(view.HomePage(), home);
    EXPECT_EQ(Run("navigator.userAgent"), LauncherWebView::kUserAgent);
    // The head script read the object before any of the page's other code ran.
    EXPECT_EQ(Run("window.seenAtStart"), "Wibble") << "the external object is there before the page's scripts";
    EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(LauncherWebViewTest, WebLinksThePlayerClicksOpenInTheDefaultBrowserAndThePageStays)
{
    const std::string home = nginx.Url("index.html");
    ASSERT_TRUE(Load([&] { view.ShowHomePage(home); }));
    // Covers a plain link, a target=_blank link that goes through the new-window request, and a
    // form submit whose field shows up as "?q=1".
    const struct {
        const char* element;
        std::string opened;
    } cases[] = {
        {"away", nginx.Url("other.html")},
        {"popup", nginx.Url("popup.html")},
        {"send", nginx.Url("form.html?q=1")},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Click(cases[i].element);
        // Each click adds exactly one entry to the opener's list.
        const auto opened = AwaitOpened(i + 1);
        ASSERT_EQ(opened.size(), i + 1) << cases[i].element;
        EXPECT_EQ(opened.back(), cases[i].opened);
    }
    EXPECT_EQ(view.url().toString().toStdString(), home);
    EXPECT_EQ(Run("document.title"), "home");
    // The server saw none of these paths, so the view never loaded any of them.
    EXPECT_EQ(nginx.RequestCount("/other.html") + nginx.RequestCount("/popup.html") + nginx.RequestCount("/form.html"),
              0u);
}

TEST_F(LauncherWebViewTest, APageReachesNothingOnItsOwnAndNoClickReachesOtherSchemes)
{
    const std::string home = nginx.Url("index.html");
    ASSERT_TRUE(Load([&] { view.ShowHomePage(home); }));
    // No press has happened yet, so each of these is refused, including the element clicks a
    // script makes, which the engine reports as link clicks.
    for (const char* script : {
             "location = 'file:///etc/passwd'",
             "location = 'smb://server/share'",
             "location = 'zarntest://run/1'",
             "location.href = 'mailto:support@example.com'",
             "location.href = '/other.html?s=1'",
             "window.open('/other.html?w=1')",
             "window.open('zarntest://run/3')",
             "document.getElementById('form').submit()",
             "document.getElementById('away').click()",
             "document.getElementById('popup').click()",
         })
        Run(script);
    // These clicks are the player's, but their schemes are not http or https; "res" is cancelled
    // and the rest are dropped.
    for (const char* element : {"file", "smb", "custom", "mail", "res"})
        Click(element);
    // A final web-link click must be the first thing that ever reached the opener.
    EXPECT_EQ(OpenedBeforeAClickOn("away", nginx.Url("other.html")), std::vector<std::string>{});
    EXPECT_EQ(Run("document.title"), "home");
    EXPECT_EQ(nginx.RequestCount("/other.html"), 0u);
}

TEST_F(LauncherWebViewTest, FramesAndRedirectsPassTheSameRule)
{
    // Another site: the same server under another name.
    const std::string elsewhere = "http://localhost:" + std::to_string(nginx.Port()) + "/";
    // framed.html holds a single link that fills its 300x100 frame.
    site.WriteFile("framed.html", R"(<!DOCTYPE html><title>framed</title><body style="margin:0">
<a id="offer" href="/other.html?from=frame" style="display:block;width:300px;height:100px">offer</a></body>)");
    site.WriteFile("frames.html", R"(<!DOCTYPE html><html><head><title>home</title></head><body style="margin:0">
<iframe id="site" src=")" + elsewhere + R"(framed.html" style="display:block;border:0;width:300px;height:100px"></iframe>
<iframe src="smb://server/share"></iframe>
<iframe src="zarntest://run/4"></iframe>
<iframe src="file:///etc/passwd"></iframe>
<iframe src="/bounce"></iframe>
<iframe src="/bounce-custom"></iframe>
<a id="away" href="/other.html" style="display:block;height:30px">away</a>
</body></html>)");
    // The first frame loads framed.html from "localhost", the same server under another host name.
    ASSERT_TRUE(Load([&] { view.ShowHomePage(nginx.Url("frames.html")); }));
    // The other site's page stays in its frame.
    ASSERT_TRUE(ProcessEventsUntil([&] { return nginx.RequestCount("/framed.html") == 1; }));
    // Both bounces reach the server, but their redirects lead to other schemes and are dropped.
    ASSERT_TRUE(ProcessEventsUntil([&] { return nginx.RequestCount("/bounce") + nginx.RequestCount("/bounce-custom") == 2; }));
    // A script moving a frame to another scheme is dropped as well.
    Run("document.getElementById('site').src = 'zarntest://run/5'");
    EXPECT_EQ(OpenedBeforeAClickOn("away", nginx.Url("other.html")), std::vector<std::string>{});

    // A click inside a frame is the player's click.
    Run("var frame = document.getElementById('site'); frame.onload = function () { window.framed = 'yes'; };"
        " frame.src = '" + QString::fromStdString(elsewhere) + "framed.html?again'");
    // The onload flag shows the reloaded frame is ready before the click is sent.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Run("String(window.framed)") == "yes"; }));
    // The frame's centre at 150,50 lies on its link: a web address clicked by the player inside a
    // frame, so it opens in the browser.
    Click("site");  // the frame's link fills it
    const auto opened = AwaitOpened(2);
    ASSERT_EQ(opened.size(), 2u);
    // The second entry, because the "away" click earlier in this test made the first.
    EXPECT_EQ(opened.back(), elsewhere + "other.html?from=frame");
    EXPECT_EQ(Run("document.title"), "home");
}

TEST_F(LauncherWebViewTest, AHomePageThatRedirectsToAnotherSchemeOpensNothing)
{
    // The main frame's redirect to another scheme is dropped; loadFinished still fires, whether or
    // not the load succeeded.
    for (const char* path : {"bounce", "bounce-custom"}) {
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.ShowHomePage(nginx.Url(path));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !finished.isEmpty(); })) << path;
    }
    // The later "away" click shows that neither bounce opened anything.
    ASSERT_TRUE(Load([&] { view.ShowHomePage(nginx.Url("index.html")); }));
    EXPECT_EQ(OpenedBeforeAClickOn("away", nginx.Url("other.html")), std::vector<std::string>{});
}

TEST_F(LauncherWebViewTest, BrowserPagesAreDroppedSilently)
{
    ASSERT_TRUE(Load([&] { view.ShowHomePage(nginx.Url("index.html")); }));
    // The "res" link is cancelled silently and consumes the player's press.
    Click("res");
    // Whatever the first click started is on its way before this one.
    EXPECT_EQ(OpenedBeforeAClickOn("away", nginx.Url("other.html")), std::vector<std::string>{});
    EXPECT_EQ(Run("document.title"), "home");
}

TEST_F(LauncherWebViewTest, NothingIsInterceptedBeforeTheHomePageIsSet)
{
    // Loading without ShowHomePage leaves the home page empty, so every web navigation of the main
    // frame goes ahead in the view.
    ASSERT_TRUE(Load([&] { view.load(QUrl(QString::fromStdString(nginx.Url("index.html")))); }));
    ASSERT_TRUE(Load([&] { Click("away"); }));
    EXPECT_EQ(view.title(), "other");
    EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(LauncherWebViewTest, ExternalObjectKnowsNamesBeginningWithXxy)
{
    ASSERT_TRUE(Load([&] { view.ShowHomePage(nginx.Url("index.html")); }));
    // Full-width letters narrow to ASCII, even when mixed with plain ones; case is kept, so upper
    // case is unknown. "toString" reads undefined because the get trap answers names without
    // looking at the target.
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
        // The `in` operator goes through the has trap, which agrees with get.
        EXPECT_EQ(Run("String('" + name + "' in window.external)"), c.read == std::string("Wibble") ? "true" : "false")
            << c.name;
    }
    const auto throws = [&](const QString& statement) {
        return Run("(function () { try { " + statement + "; return 'no'; } catch (e) { return 'threw'; } })()");
    };
    // The set trap refuses an unknown name by throwing.
    EXPECT_EQ(throws("window.external.unknownName = 1"), "threw");
    // Reading the name gives undefined, and calling undefined throws.
    EXPECT_EQ(throws("window.external.unknownName()"), "threw");
    // For a known name the set trap returns true without writing to the target, so the value stays
    // the same.
    EXPECT_EQ(throws("window.external.xxyyzz = 1"), "no");
    EXPECT_EQ(Run("window.external.xxyyzz"), "Wibble") << "an assignment changes nothing";
}

}  // namespace
