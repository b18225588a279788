/*
 * A web-engine page that puts each navigation and each request for a new window through the OpenID
 * rule, and accepts certificates that verify against the launcher's bundle.
 */
#include "openidwindows/CWebBrowserOpenIDAuthEvent.h"

#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>

#include "CaFileTrust.h"

namespace {

std::string Text(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

CWebBrowserOpenIDAuthEvent::CWebBrowserOpenIDAuthEvent(std::array<std::string, 3> externalFragments,
                                                       QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), rule_(std::move(externalFragments))
{
    // The page gets no second window: the requested address loads in this one, and only if the
    // rule lets it through.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (rule_.BeforeNavigate(Text(request.requestedUrl())))
            setUrl(request.requestedUrl());
    });
    // Any kind of certificate error is overridden when CaFileTrust verifies the chain for the
    // URL's host. The signal hands over a const reference, so the certificate is accepted through
    // a copy.
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        if (CaFileTrust::Trusts(error.certificateChain(), error.url().host())) {
            QWebEngineCertificateError accepted = error;
            accepted.acceptCertificate();
        }
    });
}

bool CWebBrowserOpenIDAuthEvent::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    // Redirects too: the provider ends the login with a server redirect to
    // the callback protocol.
    return rule_.BeforeNavigate(Text(url));
}
