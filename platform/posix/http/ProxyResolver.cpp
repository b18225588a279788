#include "ProxyResolver.h"

#include <proxy.h>

#include <mutex>

namespace platform::http::detail {
namespace {

// The factory caches the configuration and PAC scripts; one for the process,
// used under a lock because it is not safe to share between threads.
struct Factory {
    Factory() : handle(px_proxy_factory_new()) {}
    ~Factory()
    {
        if (handle)
            px_proxy_factory_free(handle);
    }
    pxProxyFactory* handle;
    std::mutex lock;
};

Factory& TheFactory()
{
    static Factory factory;
    return factory;
}

}  // namespace

std::string ProxyForUrl(const std::string& url)
{
    Factory& factory = TheFactory();
    if (!factory.handle)
        return {};
    std::string chosen;
    std::lock_guard guard(factory.lock);
    char** proxies = px_proxy_factory_get_proxies(factory.handle, url.c_str());
    if (!proxies)
        return {};
    // The first usable answer wins; "direct://" means no proxy.
    for (char** p = proxies; *p; ++p) {
        const std::string candidate = *p;
        if (candidate.rfind("direct://", 0) == 0)
            break;
        if (candidate.rfind("http://", 0) == 0 || candidate.rfind("https://", 0) == 0 ||
            candidate.rfind("socks", 0) == 0) {
            chosen = candidate;
            break;
        }
    }
    px_proxy_factory_free_proxies(proxies);
    return chosen;
}

}  // namespace platform::http::detail
