// Compiled into every program that shows the web view. Under the sanitizers,
// the web engine's own code (Chromium, from the distribution) frees objects
// through a base of another size, and keeps allocations alive on its threads
// and in the font library's caches at exit; none of it is ours to fix, and
// any of it would end the program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_ADDRESS_SANITIZER 1
#endif

#ifdef ZARN_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}
#endif
