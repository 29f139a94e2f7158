// clsProtected<T>: a value guarded by its own clsMutex, created on first use.
//
// clsProtectedStrings is the guarded string queue of the threads (inbox,
// outbox, the standard-input lines); clsProtectedString collects a child
// process's output and the application's remembered position.
#pragma once

#include "torvbase/clsmutex.h"
#include "torvbase/clsstring.h"

#include <deque>
#include <memory>
#include <utility>

namespace torvbase {

template <class T>
class clsProtected {
public:
    clsProtected() = default;
    clsProtected(const clsProtected&) = delete;
    clsProtected& operator=(const clsProtected&) = delete;
    virtual ~clsProtected() = default;

    // Runs f(value) under the lock, creating the value on first use; false
    // (and f not called) when the lock fails.
    template <class F>
    bool With(F&& f) {
        clsMutexGuard guard(mutex_);
        if (!guard) return false;
        if (!value_) value_ = std::make_unique<T>();
        std::forward<F>(f)(*value_);
        return true;
    }

    // A copy of the value; a default T when it was never set or the lock fails.
    T Get() {
        clsMutexGuard guard(mutex_);
        if (!guard || !value_) return T();
        return *value_;
    }

    bool Set(const T& value) {
        return With([&](T& v) { v = value; });
    }

    // True once the value has been created.
    bool Exists() {
        clsMutexGuard guard(mutex_);
        return guard && value_ != nullptr;
    }

    clsMutex& Mutex() { return mutex_; }

protected:
    std::unique_ptr<T> value_;
    clsMutex mutex_;
};

using clsProtectedString = clsProtected<clsString>;

// A guarded queue of strings, oldest first. Pop never waits.
class clsProtectedStrings : public clsProtected<std::deque<clsString>> {
public:
    // Appends a copy of text; dropped when the lock fails.
    void Push(const clsString& text) {
        With([&](std::deque<clsString>& q) { q.push_back(text); });
    }

    // Takes the oldest string; empty when there is none or the lock fails.
    clsString Pop() {
        clsMutexGuard guard(mutex_);
        if (!guard || !value_ || value_->empty()) return clsString();
        clsString first = std::move(value_->front());
        value_->pop_front();
        return first;
    }

    int Count() {
        clsMutexGuard guard(mutex_);
        return guard && value_ ? static_cast<int>(value_->size()) : 0;
    }
};

}  // namespace torvbase
