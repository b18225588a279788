#include "openidwindows/OpenIdBrowserEvents.h"

#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "CaFileTrust.h"

namespace {

std::string Text(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// The engine would pass a protocol it does not know to the desktop itself,
// and only after a click. As the profile's own, the callback comes to the
// rule as any navigation does; the rule never lets it load.
class CallbackProtocol final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// The engine learns its schemes once, before its first page exists: the
// launcher's main window has one long before any OpenID window.
const bool g_callbackSchemeKnown = [] {
    QWebEngineUrlScheme scheme(OpenIdNavigationRule::kCallbackScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

// The engine reports a script's "location = ..." as a link too; only the
// player's recent press tells the two apart.
bool LikeAClick(QWebEnginePage::NavigationType type)
{
    return type == QWebEnginePage::NavigationTypeLinkClicked || type == QWebEnginePage::NavigationTypeFormSubmitted;
}

}  // namespace

OpenIdBrowserEvents::OpenIdBrowserEvents(std::array<std::string, 3> externalFragments,
                                         QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), rule_(std::move(externalFragments))
{
    profile->installUrlSchemeHandler(QByteArray(OpenIdNavigationRule::kCallbackScheme), new CallbackProtocol(profile));
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const Navigation navigation{
            .url = Text(request.requestedUrl()),
            .newWindow = true,
            .byPlayer = request.isUserInitiated() && gesture_.Fresh(PlayerGesture::Clock::now())};
        if (Decide(navigation) == OpenIdNavigationRule::Decision::Proceed)
            setUrl(request.requestedUrl());
    });
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        if (error.isOverridable() && error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
            CaFileTrust::Trusts(error.certificateChain(), error.url().host())) {
            QWebEngineCertificateError accepted = error;
            accepted.acceptCertificate();
        }
    });
}

bool OpenIdBrowserEvents::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Redirects too: the provider ends the login with a server redirect to
    // the callback protocol.
    const Navigation navigation{.url = Text(url),
                                .mainFrame = isMainFrame,
                                .redirect = type == NavigationTypeRedirect,
                                .byPlayer = LikeAClick(type) && gesture_.Fresh(PlayerGesture::Clock::now())};
    return Decide(navigation) == OpenIdNavigationRule::Decision::Proceed;
}

OpenIdNavigationRule::Decision OpenIdBrowserEvents::Decide(const Navigation& navigation)
{
    const OpenIdNavigationRule::Decision decision = rule_.BeforeNavigate(navigation);
    // One press, one navigation: a link that went nowhere leaves nothing
    // for a script to use.
    if (navigation.byPlayer)
        gesture_.Consume();
    return decision;
}
