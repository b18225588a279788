/*
 * Looks up script files under named root directories. SetRoot records a name-to-directory mapping,
 * ReadFile joins that directory with the file name before reading, and Duplicate builds a freshly
 * initialized context carrying the same roots and current root.
 */
#include "script/DirectoryContext.h"

namespace Mirev::Script {

using SmartPointer::SharedPtr;

SharedPtr<DirectoryContext> DirectoryContext::Create(const ContextSetup& setup)
{
    SharedPtr<DirectoryContext> context(new DirectoryContext);
    context->Initialize(setup);
    return context;
}

void DirectoryContext::SetRoot(const std::string& name, const std::string& directory)
{
    roots_[name] = directory;
}

SharedPtr<Context> DirectoryContext::Duplicate(const ContextSetup& setup) const
{
    SharedPtr<DirectoryContext> copy = Create(setup);
    copy->roots_ = roots_;
    copy->SetCurrentRoot(CurrentRoot());
    return copy;
}

std::optional<std::string> DirectoryContext::ReadFile(const std::string& file, const std::string& root)
{
    // An empty root reads the file name as a path, as it stands.
    if (root.empty())
        return ReadPath(file);
    // A root never set has an empty directory, so the path starts with "/".
    const auto it = roots_.find(root);
    return ReadPath((it == roots_.end() ? std::string() : it->second) + "/" + file);
}

}  // namespace Mirev::Script
