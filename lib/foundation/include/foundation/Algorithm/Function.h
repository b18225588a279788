#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/SharedObject.h"

namespace Mirev::Algorithm {

// A reference-counted callable, allocated in the "Function" category.
template <class R, class... Args>
class FxnInternal : public SmartPointer::SharedObject,
                    public Memory::Allocatable<Memory::kFunction> {
public:
    virtual R Call(Args... args) = 0;
};

template <class R, class A1>
using FxnInternal1 = FxnInternal<R, A1>;
template <class R, class A1, class A2>
using FxnInternal2 = FxnInternal<R, A1, A2>;
template <class R, class A1, class A2, class A3>
using FxnInternal3 = FxnInternal<R, A1, A2, A3>;

namespace detail {

template <class F, class R, class... Args>
class FxnCallable final : public FxnInternal<R, Args...> {
public:
    explicit FxnCallable(F function) : function_(std::move(function)) {}
    R Call(Args... args) override
    {
        if constexpr (std::is_void_v<R>)
            std::invoke(function_, std::forward<Args>(args)...);
        else
            return static_cast<R>(std::invoke(function_, std::forward<Args>(args)...));
    }

private:
    F function_;
};

}  // namespace detail

// A copyable holder of a callable. Calling an empty holder does nothing and
// returns R() (0 for the int results the library uses). Copies share the
// callable; a bound object is not kept alive by the holder.
template <class R, class... Args>
class FxnHolder {
public:
    FxnHolder() = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FxnHolder> &&
                                                std::is_invocable_v<F&, Args...>>>
    FxnHolder(F function)
        : internal_(new detail::FxnCallable<std::decay_t<F>, R, Args...>(std::move(function)))
    {
    }

    R operator()(Args... args) const
    {
        if (!internal_) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        return internal_->Call(std::forward<Args>(args)...);
    }

    bool IsEmpty() const { return !internal_; }
    explicit operator bool() const { return !IsEmpty(); }

private:
    SmartPointer::SharedPtr<FxnInternal<R, Args...>> internal_;
};

template <class R, class A1>
using FxnHolder1 = FxnHolder<R, A1>;
template <class R, class A1, class A2>
using FxnHolder2 = FxnHolder<R, A1, A2>;
template <class R, class A1, class A2, class A3>
using FxnHolder3 = FxnHolder<R, A1, A2, A3>;

// A call of `function` with the holder's single argument.
template <class F>
class BindT1 {
public:
    explicit BindT1(F function) : function_(std::move(function)) {}
    template <class A1>
    decltype(auto) operator()(A1&& argument) const
    {
        return std::invoke(function_, std::forward<A1>(argument));
    }

private:
    F function_;
};

// A call of `function` with one fixed first value and the holder's argument.
// With a member function the fixed value is the object pointer, which the
// binding does not own: the object must outlive the holder or detach it.
template <class F, class V>
class BindT2 {
public:
    BindT2(F function, V fixed) : function_(std::move(function)), fixed_(std::move(fixed)) {}
    template <class A1>
    decltype(auto) operator()(A1&& argument) const
    {
        return std::invoke(function_, fixed_, std::forward<A1>(argument));
    }

private:
    F function_;
    V fixed_;
};

template <class F>
BindT1<F> Bind(F function)
{
    return BindT1<F>(std::move(function));
}

template <class F, class V>
BindT2<F, V> Bind(F function, V fixed)
{
    return BindT2<F, V>(std::move(function), std::move(fixed));
}

}  // namespace Mirev::Algorithm
