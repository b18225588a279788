#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Mirev::SmartPointer {

template <class T>
class SharedPtr;

// Intrusive reference count. The count starts at 0; every holder adds one and
// the holder that brings it back to 0 destroys the object. Counting is atomic,
// so holders may live on different threads. Thread-safe.
class SharedObject {
public:
    template <class T>
    using SharedPtr = SmartPointer::SharedPtr<T>;

    SharedObject() = default;
    // A copy is a new object: it starts without holders.
    SharedObject(const SharedObject&) : references_(0) {}
    SharedObject& operator=(const SharedObject&) { return *this; }
    virtual ~SharedObject() = default;

    void AddReference() const { references_.fetch_add(1, std::memory_order_relaxed); }

    void ReleaseReference() const
    {
        if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int32_t ReferenceCount() const { return references_.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> references_{0};
};

namespace ThreadSafe {
// The plain SharedObject already counts atomically; the name marks objects
// whose holders live on several threads.
using SharedObject = SmartPointer::SharedObject;
}  // namespace ThreadSafe

// The owning pointer to a SharedObject. Copying adds a reference; assignment
// takes the new target before releasing the old one, so self-assignment is
// safe. One SharedPtr instance is not itself safe to change from two threads.
template <class T>
class SharedPtr {
public:
    SharedPtr() = default;
    SharedPtr(std::nullptr_t) {}
    explicit SharedPtr(T* object) : object_(object) { Take(); }
    SharedPtr(const SharedPtr& other) : object_(other.object_) { Take(); }
    SharedPtr(SharedPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    SharedPtr(const SharedPtr<U>& other) : object_(other.Get()) { Take(); }
    ~SharedPtr() { Drop(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        Reset(other.object_);
        return *this;
    }

    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other) {
            T* previous = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (previous)
                previous->ReleaseReference();
        }
        return *this;
    }

    void Reset(T* object = nullptr)
    {
        if (object)
            object->AddReference();
        T* previous = std::exchange(object_, object);
        if (previous)
            previous->ReleaseReference();
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    friend bool operator==(const SharedPtr& a, const SharedPtr& b) { return a.object_ == b.object_; }

private:
    void Take()
    {
        if (object_)
            object_->AddReference();
    }
    void Drop()
    {
        if (object_)
            object_->ReleaseReference();
    }

    T* object_ = nullptr;
};

// Creates an object whose count is already taken by the returned pointer.
template <class T, class... Args>
SharedPtr<T> MakeShared(Args&&... args)
{
    return SharedPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace Mirev::SmartPointer
