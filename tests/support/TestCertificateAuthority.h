#pragma once

#include "support/TemporaryDirectory.h"

#include <string>

namespace testsupport {

// A throw-away certificate authority made with the openssl command line: a CA
// certificate and a server certificate it signed for localhost and 127.0.0.1.
// A second instance is an unrelated CA, for tests that must fail verification.
class TestCertificateAuthority {
public:
    TestCertificateAuthority();

    // PEM file of the CA certificate, to hand to a client as its trust anchor.
    const std::string& CaFile() const { return caFile_; }
    // PEM files of the server certificate and its unencrypted private key.
    const std::string& ServerCertificateFile() const { return certificateFile_; }
    const std::string& ServerKeyFile() const { return keyFile_; }

private:
    TemporaryDirectory directory_;
    std::string caFile_;
    std::string certificateFile_;
    std::string keyFile_;
};

}  // namespace testsupport
