/*
 * Builds a throw-away certificate authority by running the openssl command line three times in a
 * private temporary directory. The first run makes a self-signed CA. The second makes a server key
 * and a signing request for localhost. The third has the CA sign that request with the extensions
 * in server.ext. The order is required because the signing step reads the CA key, the CA
 * certificate and the request written by the first two runs. RunOpenssl turns any nonzero exit
 * into an exception, so a constructor that returns has written all three public files.
 */
#include "support/TestCertificateAuthority.h"

#include "support/ChildProcess.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

// Throws std::runtime_error with the exit code, the full command line and openssl's output, so a
// failed step shows exactly what was run.
void RunOpenssl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildProcess::Result result = ChildProcess::Run(argv);
    if (result.exitCode != 0) {
        std::string command;
        for (const std::string& argument : argv)
            command += argument + " ";
        throw std::runtime_error("openssl failed (exit " + std::to_string(result.exitCode) + "): " + command +
                                 "\n" + result.err + result.out);
    }
}

// P-256 keys: generated instantly, and every TLS stack we test against takes them.
const std::vector<std::string> kNewKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

}  // namespace

// These initializers read directory_, which works only because directory_ is declared before the
// three paths in the class.
TestCertificateAuthority::TestCertificateAuthority()
    : caFile_(directory_ / "ca.pem"),
      certificateFile_(directory_ / "server.pem"),
      keyFile_(directory_ / "server.key")
{
    // Unique names keep two instances apart even in verifier messages.
    const std::string tag = std::filesystem::path(directory_.Path()).filename().string();
    // The CA key, the request and the serial file stay inside the temporary directory and are
    // never handed out.
    const std::string caKey = directory_ / "ca.key";
    const std::string request = directory_ / "server.csr";
    const std::string extensions = directory_.WriteFile("server.ext",
        "basicConstraints = critical, CA:FALSE\n"
        "keyUsage = critical, digitalSignature, keyEncipherment\n"
        "extendedKeyUsage = serverAuth\n"
        "subjectAltName = DNS:localhost, IP:127.0.0.1\n"
        "subjectKeyIdentifier = hash\n"
        "authorityKeyIdentifier = keyid, issuer\n");

    std::vector<std::string> ca{"req", "-x509"};
    ca.insert(ca.end(), kNewKey.begin(), kNewKey.end());
    ca.insert(ca.end(), {"-keyout", caKey, "-out", caFile_, "-days", "30", "-subj", "/CN=Zarn test CA " + tag,
                         "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"});
    RunOpenssl(ca);

    std::vector<std::string> server{"req", "-new"};
    server.insert(server.end(), kNewKey.begin(), kNewKey.end());
    server.insert(server.end(), {"-keyout", keyFile_, "-out", request, "-subj", "/CN=localhost"});
    RunOpenssl(server);

    // Signs the request with the CA and applies server.ext, which makes the certificate a non-CA
    // server certificate valid for DNS localhost and IP 127.0.0.1.
    RunOpenssl({"x509", "-req", "-in", request, "-CA", caFile_, "-CAkey", caKey, "-CAcreateserial", "-CAserial",
                directory_ / "ca.srl", "-days", "30", "-extfile", extensions, "-out", certificateFile_});
}

}  // namespace testsupport
