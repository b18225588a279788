#pragma once

#include <string>
#include <string_view>

// The address a field opens: for `HYPERLINK "target" [\l "anchor"] [\o "tip"]`
// the target (with "#anchor"), when it is a web address; otherwise empty.
std::string HyperlinkTarget(std::string_view instruction);
