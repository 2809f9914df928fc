// A field that several threads read and write without a lock, where a stale or
// mixed value is acceptable but a data race is not: every access is a relaxed
// atomic load or store of the field's own width (plain moves on x86-64).
#pragma once

#include <atomic>

template <class T>
struct RelaxedAtomic {
    std::atomic<T> value{};

    static_assert(std::atomic<T>::is_always_lock_free, "shared fields must be lock-free");

    operator T() const noexcept { return value.load(std::memory_order_relaxed); }
    RelaxedAtomic& operator=(T v) noexcept {
        value.store(v, std::memory_order_relaxed);
        return *this;
    }
};
