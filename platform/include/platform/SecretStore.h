#pragma once

#include <optional>
#include <string>

namespace platform {

// The desktop's credential store (Secret Service). Secrets are kept per
// `account` under this program's own schema. Every call fails quietly
// (false, nothing) when no store can be reached.
namespace secrets {

bool Available();
bool Save(const std::string& account, const std::string& secret);
std::optional<std::string> Load(const std::string& account);
// True when nothing is kept for `account` afterwards.
bool Remove(const std::string& account);

}  // namespace secrets
}  // namespace platform
