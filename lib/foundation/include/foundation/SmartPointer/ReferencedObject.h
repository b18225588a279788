#pragma once

#include <atomic>

#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/SharedObject.h"

namespace Mirev::SmartPointer {

// Mix-in giving an object a weak anchor. Weak holders keep the Counter alive
// and ask it before every use whether the object still exists; the object's
// destructor clears the Counter's back pointer first.
class ReferencedObject {
public:
    class Counter : public SharedObject, public Memory::Allocatable<Memory::kReferencedObject> {
    public:
        explicit Counter(ReferencedObject* object) : object_(object) {}
        ReferencedObject* Object() const { return object_.load(std::memory_order_acquire); }
        bool IsAlive() const { return Object() != nullptr; }

    private:
        friend class ReferencedObject;
        std::atomic<ReferencedObject*> object_;
    };

    ReferencedObject() : counter_(new Counter(this)) {}
    // A copy is a new object with an anchor of its own.
    ReferencedObject(const ReferencedObject&) : counter_(new Counter(this)) {}
    ReferencedObject& operator=(const ReferencedObject&) { return *this; }
    virtual ~ReferencedObject() { counter_->object_.store(nullptr, std::memory_order_release); }

    SharedPtr<Counter> GetCounter() const { return counter_; }

private:
    SharedPtr<Counter> counter_;
};

// A weak reference to T (derived from ReferencedObject). Get() returns nullptr
// once the object is gone. The object must not die on another thread while
// the caller uses what Get() returned.
template <class T>
class WeakPtr {
public:
    WeakPtr() = default;
    explicit WeakPtr(T* object) : counter_(object ? object->GetCounter() : nullptr) {}

    T* Get() const
    {
        if (!counter_)
            return nullptr;
        return static_cast<T*>(counter_->Object());
    }
    bool IsAlive() const { return Get() != nullptr; }

private:
    SharedPtr<ReferencedObject::Counter> counter_;
};

}  // namespace Mirev::SmartPointer
