#include "CaFileTrust.h"

#include <QSslConfiguration>
#include <QSslError>

#include "platform/Environment.h"

bool CaFileTrust::Trusts(const QList<QSslCertificate>& chain, const QString& host)
{
    const auto file = platform::EnvironmentValue("ZARN_CA_FILE");
    if (chain.isEmpty() || !file || file->empty())
        return false;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromStdString(*file));
    if (authorities.isEmpty())
        return false;
    // Verification takes its authorities from the process's default
    // configuration: the bundle joins them for this check only.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration configuration = saved;
    configuration.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    const bool trusted = QSslCertificate::verify(chain, host).isEmpty();
    QSslConfiguration::setDefaultConfiguration(saved);
    return trusted;
}
