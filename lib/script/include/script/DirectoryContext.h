#pragma once

#include <map>
#include <string>

#include "script/Context.h"

namespace Mirev::Script {

// The context the launcher uses: each root name stands for a directory.
class DirectoryContext : public Context {
public:
    // Made and initialised with `setup`.
    static SmartPointer::SharedPtr<DirectoryContext> Create(const ContextSetup& setup = {});

    void SetRoot(const std::string& name, const std::string& directory) override;
    bool HasRoot(const std::string& name) const override { return roots_.count(name) > 0; }
    SmartPointer::SharedPtr<Context> Duplicate(const ContextSetup& setup) const override;

protected:
    std::optional<std::string> ReadFile(const std::string& file, const std::string& root) override;

private:
    std::map<std::string, std::string> roots_;
};

}  // namespace Mirev::Script
