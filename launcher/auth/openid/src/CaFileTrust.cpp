#include "CaFileTrust.h"

#include <mutex>

#include <QSslConfiguration>
#include <QSslError>

#include "platform/Environment.h"

bool CaFileTrust::Trusts(const QList<QSslCertificate>& chain, const QString& host)
{
    const auto file = platform::EnvironmentValue("ZARN_CA_FILE");
    if (chain.isEmpty() || host.isEmpty() || !file || file->empty())
        return false;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromStdString(*file));
    if (authorities.isEmpty())
        return false;
    // Verification takes its authorities from the process's default
    // configuration: the bundle joins them for this check only. Two checks
    // at once would each put back what the other had put in.
    static std::mutex swapping;
    const std::lock_guard lock(swapping);
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration configuration = saved;
    configuration.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    // Any error fails: an expired certificate, another host's, another
    // authority's, one that is not for servers.
    const bool trusted = QSslCertificate::verify(chain, host).isEmpty();
    QSslConfiguration::setDefaultConfiguration(saved);
    return trusted;
}
