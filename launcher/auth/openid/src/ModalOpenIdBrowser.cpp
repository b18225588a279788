/*
 * Runs the OpenID window modally over the active window; it is destroyed once exec returns.
 */
#include "openidwindows/ModalOpenIdBrowser.h"

#include <QApplication>

#include "openidwindows/OpenIdBrowserDialog.h"

ModalOpenIdBrowser::ModalOpenIdBrowser(OpenIDManager& manager) : manager_(manager) {}

void ModalOpenIdBrowser::Run(const std::string& url)
{
    OpenIdBrowserDialog window(manager_, url, QApplication::activeWindow());
    window.exec();
}
