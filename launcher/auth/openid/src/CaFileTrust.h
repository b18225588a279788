#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// The web engine knows only the system's certificate authorities; the
// launcher's own connections also trust the bundle named by ZARN_CA_FILE.
// The OpenID window goes to the same servers, so it trusts the same: it
// overrides the engine's "unknown authority" error, and no other, for a
// chain that verifies against the bundle.
class CaFileTrust {
public:
    // True when `chain` (server certificate first) is valid for `host`
    // and issued under the bundle's authorities.
    static bool Trusts(const QList<QSslCertificate>& chain, const QString& host);
};
