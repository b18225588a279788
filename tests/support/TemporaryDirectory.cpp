/*
 * Creates a unique directory with mkdtemp under TMPDIR or /tmp and removes it recursively on
 * destruction. Also reads whole files and makes seeded pseudo-random bytes.
 */
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TemporaryDirectory::TemporaryDirectory()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarn-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    // Removal errors are ignored, so destruction does not throw.
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::WriteFile(const std::string& name, const std::string& content) const
{
    const std::string path = *this / name;
    // Creates missing parent folders, so a name like "a/b/c.txt" works.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937_64 generator(seed);
    std::string bytes(size, '\0');
    std::size_t i = 0;
    // Fills eight bytes per 64-bit word, lowest byte first. Each leftover byte takes the low byte
    // of a fresh word, so RandomBytes(10, s) draws three words. The same size and seed give the
    // same bytes.
    for (; i + 8 <= size; i += 8) {
        const uint64_t word = generator();
        for (int b = 0; b < 8; ++b)
            bytes[i + b] = static_cast<char>(word >> (8 * b));
    }
    for (; i < size; ++i)
        bytes[i] = static_cast<char>(generator());
    return bytes;
}

}  // namespace testsupport
