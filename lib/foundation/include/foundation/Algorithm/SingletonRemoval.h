#pragma once

#include <atomic>

namespace Mirev::Algorithm {

// Base of a process-wide singleton: constructing an instance makes it the
// current one (replacing any earlier one), destroying it clears the
// registration. Create and destroy instances on one thread; readers on other
// threads see whichever instance is current.
template <class T>
class SingletonRemoval {
public:
    static T* Current() { return static_cast<T*>(s_current.load(std::memory_order_acquire)); }

protected:
    // The base pointer is stored: the derived object is not complete while
    // the base is being built or torn down.
    SingletonRemoval() { s_current.store(this, std::memory_order_release); }
    ~SingletonRemoval()
    {
        SingletonRemoval* self = this;
        s_current.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    SingletonRemoval(const SingletonRemoval&) = delete;
    SingletonRemoval& operator=(const SingletonRemoval&) = delete;

private:
    static inline std::atomic<SingletonRemoval*> s_current{nullptr};
};

}  // namespace Mirev::Algorithm
