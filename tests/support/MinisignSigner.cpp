/*
 * Creates a minisign key pair in a temporary folder at construction and reads the key id and key
 * line back from the .pub file. Sign runs minisign again with the secret key for each file. Every
 * minisign run that exits nonzero throws, with its exit code and error output.
 */
#include "support/MinisignSigner.h"

#include <stdexcept>
#include <vector>

#include "support/ChildProcess.h"

namespace testsupport {

namespace {

void RunMinisign(const std::vector<std::string>& argv)
{
    const ChildProcess::Result result = ChildProcess::Run(argv);
    if (result.exitCode != 0)
        throw std::runtime_error("minisign failed (" + std::to_string(result.exitCode) + "): " + result.err);
}

}  // namespace

MinisignSigner::MinisignSigner()
    : secretKey_(folder_ / "test.key"), publicKey_(folder_ / "test.pub")
{
    RunMinisign({"minisign", "-G", "-W", "-p", publicKey_, "-s", secretKey_});
    // "untrusted comment: minisign public key <ID>\n<key line>\n"
    const std::string text = ReadWholeFile(publicKey_);
    // The key id is the last space-separated word of the first line. The key line is everything
    // after that line, with trailing line breaks removed.
    const size_t lineEnd = text.find('\n');
    const size_t idStart = text.rfind(' ', lineEnd);
    if (lineEnd == std::string::npos || idStart == std::string::npos)
        throw std::runtime_error("minisign wrote an unexpected public key file");
    keyId_ = text.substr(idStart + 1, lineEnd - idStart - 1);
    keyLine_ = text.substr(lineEnd + 1);
    while (!keyLine_.empty() && (keyLine_.back() == '\n' || keyLine_.back() == '\r'))
        keyLine_.pop_back();
}

std::string MinisignSigner::Sign(const std::string& file, Form form, const std::string& trustedComment,
                                 const std::string& signature) const
{
    // An empty `signature` means `file` + ".minisig".
    const std::string output = signature.empty() ? file + ".minisig" : signature;
    std::vector<std::string> argv = {"minisign", "-S", "-s", secretKey_, "-m", file, "-x", output};
    // Only Legacy adds a flag; Prehashed relies on minisign's default form.
    if (form == Form::Legacy)
        argv.push_back("-l");
    if (!trustedComment.empty()) {
        argv.push_back("-t");
        argv.push_back(trustedComment);
    }
    RunMinisign(argv);
    // Returns the signature file exactly as minisign wrote it.
    return ReadWholeFile(output);
}

}  // namespace testsupport
