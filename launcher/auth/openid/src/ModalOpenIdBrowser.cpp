#include "openidwindows/ModalOpenIdBrowser.h"

#include <QApplication>

#include "openidwindows/zarnDlgOpenIDAuth.h"

ModalOpenIdBrowser::ModalOpenIdBrowser(OpenIDManager& manager) : manager_(manager) {}

void ModalOpenIdBrowser::Run(const std::string& url)
{
    zarnDlgOpenIDAuth window(manager_, url, QApplication::activeWindow());
    window.exec();
}
