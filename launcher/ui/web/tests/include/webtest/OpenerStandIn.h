#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace webtest {

// Stands in for the desktop's opener while it lives: an "xdg-open" first in
// PATH that appends each target it gets, one per line, to a file.
class OpenerStandIn {
public:
    OpenerStandIn()
    {
        const std::string opener =
            bin_.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + bin_ / "opened" + "'\n");
        ::chmod(opener.c_str(), 0755);
        environment_.Set("PATH", bin_.Path() + ":" + platform::EnvironmentValue("PATH").value_or("/usr/bin:/bin"));
    }

    // The targets opened so far.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> targets;
        std::istringstream lines(testsupport::ReadWholeFile(bin_ / "opened"));
        for (std::string line; std::getline(lines, line);)
            targets.push_back(line);
        return targets;
    }

    // The same, once at least `count` have come (the opener runs detached).
    std::vector<std::string> AwaitOpened(size_t count) const
    {
        testsupport::Eventually([&] { return Opened().size() >= count; });
        return Opened();
    }

private:
    testsupport::TemporaryDirectory bin_;
    testsupport::ScopedEnvironment environment_;
};

}  // namespace webtest
