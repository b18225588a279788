#pragma once

#include <string>

#include "support/TemporaryDirectory.h"

namespace testsupport {

// A minisign key pair made at run time with the real `minisign -G -W` (no
// passphrase) in a folder of its own, and signatures made with it by the real
// tool. Throws std::runtime_error when minisign fails.
class MinisignSigner {
public:
    MinisignSigner();

    const std::string& SecretKeyPath() const { return secretKey_; }
    const std::string& PublicKeyPath() const { return publicKey_; }
    // The base64 key line ("RW...") and the id the .pub file's comment names.
    const std::string& PublicKey() const { return keyLine_; }
    const std::string& KeyId() const { return keyId_; }

    enum class Form { Prehashed, Legacy };
    // Signs `file` into `file` + ".minisig" (or `signature` when given) and
    // returns the signature's text. An empty `trustedComment` keeps minisign's
    // default ("timestamp:<seconds>\tfile:<name>[\thashed]").
    std::string Sign(const std::string& file, Form form = Form::Prehashed, const std::string& trustedComment = "",
                     const std::string& signature = "") const;

private:
    TemporaryDirectory folder_;
    std::string secretKey_;
    std::string publicKey_;
    std::string keyLine_;
    std::string keyId_;
};

}  // namespace testsupport
