// Any bytes loaded as a settings file end in a ScriptResult, never a crash,
// and the launcher's reads and writes cope with whatever the file left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "script/DirectoryContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small heap, so the fallback to the global allocator is exercised too.
    Mirev::Script::ContextSetup setup;
    setup.heapSize = 64 * 1024;
    setup.nodePoolSize = 8;
    auto context = Mirev::Script::DirectoryContext::Create(setup);
    // Endless loops end in an error either way; a smaller budget keeps runs short.
    context->SetInstructionBudget(1'000'000);
    const int result = context->RunBuffer(reinterpret_cast<const char*>(data), size, "fuzz");
    if (result < Mirev::Script::kInvalidCall || result > Mirev::Script::kPrecompiledChunk)
        std::abort();
    // What the settings store does after loading: typed reads, writes that
    // create tables on the way, and writing the table back.
    context->Find("Ini.Config.Simple.DrawLevel")->GetInteger();
    context->Find("Ini.Login.Account")->GetString();
    context->Find("Ini.Windows.Initialized")->SetBoolean(true);
    context->Find("Ini.Config.Draw.Shadow.Quality")->SetString("high");
    context->Find("Ini")->ToText();
    return 0;
}
