#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include "auth/OpenIDManager.h"
#include "gui/ModalDriver.h"
#include "host/Deployment.h"
#include "openidwindows/ModalOpenIdBrowser.h"
#include "openidwindows/OpenIdBrowserDialog.h"
#include "settings/UserSettings.h"
#include "support/Eventually.h"
#include "support/AuthService.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"
#include "webtest/OpenerStandIn.h"

namespace {

// The window thread keeps running while a test waits.
bool ProcessEventsUntil(const std::function<bool()>& condition)
{
    // Each poll first runs up to 10 ms of pending events, so page loads, script replies and timers
    // can progress between checks of `condition`.
    return testsupport::Eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    });
}

// `runJavaScript` answers only through the event loop, so this pumps events until the reply
// arrives. On a timeout it records a failure and returns the string of an empty QVariant.
QString RunScript(QWebEngineView& view, const QString& script)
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

// The player's click on the middle of an element of the page.
void Click(QWebEngineView& view, const QString& id)
{
    // The script returns the element's centre as "x,y", rounded to whole pixels. If the id is
    // missing the script throws, the result is empty, and the split yields one part, which fails
    // the assertion below.
    const QStringList at = RunScript(view, "(function () { var r = document.getElementById('" + id +
                                               "').getBoundingClientRect(); return Math.round(r.left + r.width / 2)"
                                               " + ',' + Math.round(r.top + r.height / 2); })()")
                               .split(',');
    ASSERT_EQ(at.size(), 2) << id.toStdString();
    ASSERT_NE(view.focusProxy(), nullptr);
    // The click goes to the focus proxy, the widget inside QWebEngineView that takes mouse input
    // for the page.
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(at[0].toInt(), at[1].toInt()));
}

// This one address is the login link's target, the `/finish` redirect's target and what the opener
// is expected to receive; "tok-77" is the token checked after the round trip.
const char* const kCallback = "cis-oidc://callback?result=0&authToken=tok-77";

// A certificate authority of the test's own, whose server certificates may
// be out of date or name another host.
class IssuingAuthority {
public:
    IssuingAuthority()
    {
        // The OpenSSL command line makes a self-signed CA with an unencrypted P-256 key, valid for
        // 30 days.
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 dir_ / "ca.key", "-out", CaFile(), "-days", "30", "-subj", "/CN=Zarn issuing test CA", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        // `openssl ca` needs an index database and a serial file to exist before it signs; the
        // first certificate gets serial 01.
        dir_.WriteFile("index.txt", "");
        dir_.WriteFile("serial", "01\n");
        // The policy demands only a commonName. `unique_subject = no` lets several certificates
        // share a subject.
        dir_.WriteFile("ca.cnf", "[ca]\ndefault_ca = issuing\n[issuing]\ndatabase = " + dir_ / "index.txt" +
                                     "\nnew_certs_dir = " + dir_.Path() + "\nserial = " + dir_ / "serial" +
                                     "\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                                     "[any]\ncommonName = supplied\n");
    }

    std::string CaFile() const { return dir_ / "ca.pem"; }

    // A server certificate and its key for `names` (a subjectAltName value),
    // valid for 30 days from now, or between two dates ("YYYYMMDDHHMMSSZ").
    struct Issued {
        std::string certificate;
        std::string key;
    };
    // Makes a key and CSR, writes an extension file with the `names` subjectAltName, and signs
    // with `openssl ca -batch`, so no prompt blocks the test. `until` is read only when `from` is
    // given. Explicit dates are what allow a certificate that has already expired.
    Issued Issue(const std::string& name, const std::string& names, const std::string& from = {},
                 const std::string& until = {})
    {
        const Issued issued{dir_ / (name + ".pem"), dir_ / (name + ".key")};
        Openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 issued.key, "-out", dir_ / (name + ".csr"), "-subj", "/CN=" + name});
        const std::string extensions = dir_.WriteFile(
            name + ".ext", "basicConstraints = critical, CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                           "extendedKeyUsage = serverAuth\nsubjectAltName = " + names + "\n");
        std::vector<std::string> sign{"ca", "-batch", "-notext", "-config", dir_ / "ca.cnf", "-cert", CaFile(),
                                      "-keyfile", dir_ / "ca.key", "-in", dir_ / (name + ".csr"), "-out",
                                      issued.certificate, "-extfile", extensions};
        if (from.empty())
            sign.insert(sign.end(), {"-days", "30"});
        else
            sign.insert(sign.end(), {"-startdate", from, "-enddate", until});
        Openssl(sign);
        return issued;
    }

private:
    // `arguments` is taken by value so "openssl" can be put in front. An ASSERT here returns only
    // from this helper: the caller carries on, with the failure and the child's stderr recorded.
    static void Openssl(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "openssl");
        const auto result = testsupport::ChildProcess::Run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    testsupport::TemporaryDirectory dir_;
};

// The provider's page, the per-user folders and the settings in a folder of
// their own, and the desktop's opener stood in for.
class OpenIdAuthWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointing these variables at subfolders makes anything the code under test writes per
        // user land in the temporary directory.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            std::filesystem::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        std::filesystem::create_directories(dir / "game");
        std::filesystem::create_directories(dir / "data");
        Settings().SetDirectories(dir / "game/", dir / "data/");
        Settings().LoadSettings();
        // Against the page below, "/privacy/index.html" contains "/privacy" and "/signup.html"
        // contains "/signup", so both links leave. "/other.html" matches no fragment and stays in
        // the window.
        CurrentDeployment().openIdExternalFragments = {"/privacy", "/players/", "/signup"};

        // Each link is a 30px block, so clicks at their centres hit distinct links. The 5000px div
        // makes the page tall enough to scroll. The sign-up link opens a new window, so the
        // fragment rule is also tried on a popup.
        dir.WriteFile("www/login.html", std::string(R"(<!DOCTYPE html>
<html><head><title>provider</title><style>a { display: block; height: 30px; width: 200px; }</style></head>
<body style="margin:0">
<a id="privacy" href="/privacy/index.html">privacy</a>
<a id="signup" href="/signup.html" target="_blank">sign up</a>
<a id="other" href="/other.html">other</a>
<a id="smb" href="smb://server/share">smb</a>
<a id="file" href="file:///etc/passwd">file</a>
<a id="login" href=")") + kCallback + R"(">Log in</a>
<div style="height:5000px"></div>
</body></html>)");
        dir.WriteFile("www/other.html", "<!DOCTYPE html><title>other</title>");
        // `/finish` redirects to the callback as a provider would. `/bounce` redirects to an smb
        // address, which tests a redirect inside a frame.
        server = std::make_unique<testsupport::NginxServer>(
            dir / "www", testsupport::NginxServer::Options{
                             .extraServerConfig = std::string("location = /finish { return 302 ") + kCallback +
                                                  "; } location = /bounce { return 302 smb://server/share; }"});
    }

    // `saved` was copied when the fixture was built, before SetUp changed the fragments, so this
    // restores the shared deployment for later tests.
    void TearDown() override { CurrentDeployment() = saved; }

    std::string LoginPage() const { return server->Url("login.html?idp=line_id"); }

    // Waits for the title the login page sets; it fails if the page never loads.
    static bool Loaded(QWebEngineView& view) { return ProcessEventsUntil([&] { return view.title() == "provider"; }); }

    testsupport::TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    Deployment saved = CurrentDeployment();
    std::unique_ptr<testsupport::NginxServer> server;
    webtest::OpenerStandIn opener;
};

TEST_F(OpenIdAuthWindow, LoginRoundTripThroughTheManager)
{
    OpenIDManager manager;
    // The test goes no further if the manager reports it is not mapped.
    ASSERT_TRUE(manager.Mapped());
    manager.SetProviderUrls(LoginPage(), server->Url("login.html?idp=twitter"));
    manager.SetBrowser(std::make_shared<ModalOpenIdBrowser>(manager));

    guitest::ModalDriver driver;
    int stateWhileOpen = -1;
    QString userAgent;
    std::vector<std::string> opened;
    // `Start` blocks in the window's modal `exec`; the driver runs this body inside that loop,
    // while the window is still up.
    driver.Then([&](QWidget* modal) {
        auto* window = qobject_cast<OpenIdBrowserDialog*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "ZARN ORBIT");
        stateWhileOpen = manager.State();
        ASSERT_TRUE(Loaded(window->Browser()));
        userAgent = RunScript(window->Browser(), "navigator.userAgent");
        // Pages outside the login go to the default browser when clicked,
        // the callback to the protocol's handler however it comes; the
        // window stays on the provider.
        for (const char* link : {"privacy", "signup"}) {
            // The count is taken before each click, so the wait ends as soon as that click's URL
            // arrives. The full list is compared after the window closes.
            const size_t before = opener.Opened().size();
            Click(window->Browser(), link);
            ProcessEventsUntil([&] { return opener.Opened().size() > before; });
        }
        // The login link is clicked by script, not by the player, yet the callback is still handed
        // over.
        RunScript(window->Browser(), "document.getElementById('login').click()");
        ProcessEventsUntil([&] { return opener.Opened().size() >= 3; });
        opened = opener.Opened();
        EXPECT_EQ(window->Browser().title(), "provider");

        // The handler's launcher writes the URL; the main window's timer sees it.
        OpenIDManager().WriteCallback(kCallback);
        manager.Poll();
        EXPECT_EQ(manager.State(), OpenIDManager::kResultSeen);
        EXPECT_FALSE(manager.TokenReady()) << "nothing is read while the window is open";
    });
    bool clicked = false;
    // Returns only after the window has closed; the lambda is the continue action the later `Poll`
    // should run.
    manager.Start(OpenIDManager::kLine, [&] { clicked = true; });

    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(stateWhileOpen, OpenIDManager::kWindowOpen);
    EXPECT_EQ(userAgent, "IE11");
    // The opener runs detached: in any order.
    std::vector<std::string> expected{server->Url("privacy/index.html"), server->Url("signup.html"), kCallback};
    // Both lists are sorted before comparing because the opener's calls may finish in any order.
    std::sort(opened.begin(), opened.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
    // No request for either page shows that the fragment links were cancelled in the window, not
    // loaded and then also opened.
    EXPECT_EQ(server->RequestCount("/privacy/index.html") + server->RequestCount("/signup.html"), 0u);
    EXPECT_EQ(manager.State(), OpenIDManager::kNoWindow) << "the window closed on its timer";

    // With no window open, this poll reads the token, runs the continue action and stores the
    // chosen kind in the settings.
    manager.Poll();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(manager.TokenReady());
    EXPECT_EQ(manager.Token(), "tok-77");
    EXPECT_EQ(Settings().ReadInt(SettingKeys::kOpenIdKind), OpenIDManager::kLine);
}

TEST_F(OpenIdAuthWindow, ProviderPagesStayAndClosingByHandLeavesNoWindowState)
{
    OpenIDManager manager;
    {
        // The scope ends the window's life by destruction, without a result, so the manager must
        // still leave the window-open state.
        OpenIdBrowserDialog window(manager, LoginPage());
        window.show();
        EXPECT_EQ(manager.State(), OpenIDManager::kWindowOpen);
        ASSERT_TRUE(Loaded(window.Browser()));
        // `/other.html` matches no fragment, so it loads in the window and the opener gets
        // nothing.
        RunScript(window.Browser(), "document.getElementById('other').click()");
        EXPECT_TRUE(ProcessEventsUntil([&] { return window.Browser().title() == "other"; }));
        EXPECT_TRUE(opener.Opened().empty());
    }
    EXPECT_EQ(manager.State(), OpenIDManager::kNoWindow);
}

TEST_F(OpenIdAuthWindow, PagesReachNothingOnTheirOwnButTheCallbackCompletes)
{
    OpenIDManager manager;
    OpenIdBrowserDialog window(manager, LoginPage());
    window.show();
    ASSERT_TRUE(Loaded(window.Browser()));
    // None of these may reach the opener. The privacy link and the new window match fragments, but
    // they are scripted, not clicked. The iframe loads test the rule for frames as well as the
    // main frame.
    for (const char* script : {
             "location = 'file:///etc/passwd'",
             "location = 'smb://server/share'",
             "location = 'zarntest://run/1'",
             "location = '/privacy/index.html?by=script'",
             "window.open('/signup.html?by=script')",
             "document.getElementById('privacy').click()",
             "var f = document.createElement('iframe'); f.src = 'smb://server/share'; document.body.appendChild(f)",
             "var g = document.createElement('iframe'); g.src = '/bounce'; document.body.appendChild(g)",
         })
        RunScript(window.Browser(), script);
    // The wait ensures the `/bounce` redirect has been decided before the checks; the server saw
    // the request, but the smb target it redirects to must be dropped.
    ASSERT_TRUE(ProcessEventsUntil([&] { return server->RequestCount("/bounce") == 1; }));
    for (const char* link : {"smb", "file"})
        Click(window.Browser(), link);
    EXPECT_EQ(window.Browser().title(), "provider");

    // The provider's server sends the browser to the callback.
    RunScript(window.Browser(), "location = '/finish'");
    ProcessEventsUntil([&] { return !opener.Opened().empty(); });
    // Anything handed to the opener earlier would have arrived before the callback, so an opener
    // list holding only the callback rules those out.
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{kCallback})
        << "whatever went to the desktop before had its head start";
    EXPECT_EQ(server->RequestCount("/privacy/index.html") + server->RequestCount("/signup.html"), 0u);
}

TEST_F(OpenIdAuthWindow, ScrollBarFollowsAndScrollsThePage)
{
    OpenIDManager manager;
    OpenIdBrowserDialog window(manager, LoginPage());
    window.show();
    ASSERT_TRUE(Loaded(window.Browser()));
    // The bar's range is 0 to 100; it is the launcher's own bar, not the page's.
    QScrollBar& bar = window.ScrollBar();
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);

    // The timer reads the page: its page size is its share of the page.
    const int clientHeight = RunScript(window.Browser(), "document.documentElement.clientHeight").toInt();
    const int scrollHeight = RunScript(window.Browser(), "document.documentElement.scrollHeight").toInt();
    ASSERT_GT(scrollHeight, clientHeight);
    // This repeats the integer division the scroll code uses. For example, a client height of 600
    // and a scroll height of 5000 give 600 * 70 / 5000 = 8.
    const int page = clientHeight * 70 / scrollHeight;
    ASSERT_TRUE(ProcessEventsUntil([&] { return bar.pageStep() == page; })) << bar.pageStep() << " " << page;

    // The page follows the bar in proportion; with a scroll height of 5000, position 11 means
    // scrollY 5000 * 11 / 100 = 550.
    const auto scrolledTo = [&](int position) {
        return ProcessEventsUntil([&] {
            return RunScript(window.Browser(), "String(window.scrollY)").toInt() == scrollHeight * position / 100;
        });
    };
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    // One page step adds 11, whatever the page size.
    EXPECT_EQ(bar.value(), 11);
    EXPECT_TRUE(scrolledTo(11));
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar.value(), 100);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    // Paging up from the end first drops back to 100 - page: with page 8 it goes min(100, 92) - 11
    // = 81.
    EXPECT_EQ(bar.value(), 100 - page - 11) << "paging up starts a page short of the end";
    EXPECT_TRUE(scrolledTo(100 - page - 11));
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A single step moves by 1.
    EXPECT_EQ(bar.value(), 100 - page - 10);

    // The wheel towards the player pages down, over the bar as over the page.
    const auto wheel = [](QWidget* target, int delta) {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    // A negative delta (wheel towards the player) pages down by 11, from 0 to 11. The same is then
    // checked on the page surface, from 11 to 22. A positive delta pages up: min(22, 100 - page) -
    // 11 = 11.
    wheel(&bar, -120);
    EXPECT_EQ(bar.value(), 11);
    QWidget* surface = window.Browser().focusProxy();
    ASSERT_NE(surface, nullptr);
    wheel(surface, -120);
    EXPECT_EQ(bar.value(), 22);
    wheel(surface, 120);
    EXPECT_EQ(bar.value(), 11);
    EXPECT_TRUE(scrolledTo(11));
}

TEST_F(OpenIdAuthWindow, ProviderOverHttpsNeedsTheLaunchersAuthorities)
{
    // The server's certificate comes from `authority`; `stranger` only supplies a bundle that does
    // not hold that CA.
    testsupport::TestCertificateAuthority authority;
    testsupport::TestCertificateAuthority stranger;
    testsupport::NginxServer secure(dir / "www", {.tls = &authority});
    const struct {
        const char* name;
        std::string caFile;
        bool loads;
    } cases[] = {
        {"the launcher's bundle", authority.CaFile(), true},
        {"another authority's bundle", stranger.CaFile(), false},
        {"no bundle", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is scoped to each case, so every window is built under that case's
        // bundle, or with the variable removed.
        testsupport::ScopedEnvironment trust;
        if (c.caFile.empty())
            trust.Unset("ZARN_CA_FILE");
        else
            trust.Set("ZARN_CA_FILE", c.caFile);
        OpenIDManager manager;
        OpenIdBrowserDialog window(manager, secure.Url("login.html"));
        QSignalSpy finished(&window.Browser(), &QWebEngineView::loadFinished);
        window.show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !finished.isEmpty(); }));
        // The first `loadFinished` is false when the certificate is refused.
        EXPECT_EQ(finished.takeFirst().at(0).toBool(), c.loads);
        EXPECT_EQ(window.Browser().title() == "provider", c.loads);
    }
}

// The launcher's bundle vouches for its own authority's certificates and
// nothing more: an expired certificate or one for another host is refused
// even when that authority issued it.
TEST_F(OpenIdAuthWindow, TheBundleOverridesOnlyAnUnknownAuthority)
{
    IssuingAuthority authority;
    const testsupport::TestCertificateAuthority stranger;
    const struct {
        const char* name;
        IssuingAuthority::Issued certificate;
        std::string caFile;
        bool accepted;
    } cases[] = {
        {"issued by the bundle's authority", authority.Issue("good", "IP:127.0.0.1"), authority.CaFile(), true},
        {"expired", authority.Issue("expired", "IP:127.0.0.1", "20200101000000Z", "20200201000000Z"),
         authority.CaFile(), false},
        {"for another host", authority.Issue("elsewhere", "DNS:elsewhere.example"), authority.CaFile(), false},
        {"from an authority the bundle does not hold", authority.Issue("stranger", "IP:127.0.0.1"), stranger.CaFile(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service presents each case's certificate; its base URL is over HTTPS.
        testsupport::AuthService service(c.certificate.certificate, c.certificate.key);
        testsupport::ScopedEnvironment trust;
        trust.Set("ZARN_CA_FILE", c.caFile);
        OpenIDManager manager;
        OpenIdBrowserDialog window(manager, service.BaseUrl() + "auth");
        std::vector<QWebEngineLoadingInfo> loads;
        QObject::connect(window.Browser().page(), &QWebEnginePage::loadingChanged,
                         [&](const QWebEngineLoadingInfo& info) {
                             // Start events are skipped, so the first entry recorded is the
                             // outcome of the load.
                             if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                                 loads.push_back(info);
                         });
        window.show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !loads.empty(); }));
        // The service answers a page it does not know with 404: the
        // connection was trusted.
        EXPECT_EQ(loads.front().errorDomain() != QWebEngineLoadingInfo::CertificateErrorDomain, c.accepted)
            << loads.front().errorString().toStdString();
        EXPECT_EQ(loads.front().errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain, c.accepted)
            << loads.front().errorString().toStdString();
    }
}

}  // namespace
