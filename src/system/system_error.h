#pragma once

#include <optional>
#include <string>
#include <utility>

#include "system/native.h"

/// An error as the system told it, carried from the call that failed to the message that names
/// it, so that nothing between them can overwrite it.
struct SystemError {
    NativeError code = 0;  // errno's value on POSIX, GetLastError's on Windows
    std::string text;      // the words the user is shown for it
};

/// What a system call gives: its value, or the error that kept it from giving one.
template <typename T>
class OrError {
public:
    // Implicit on purpose, so that a call returns its value or its error as it is.
    // cppcheck-suppress noExplicitConstructor
    OrError(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    // cppcheck-suppress noExplicitConstructor
    OrError(SystemError error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    /// Only when there is no value.
    const SystemError& error() const { return *error_; }

private:
    std::optional<T> value_;
    std::optional<SystemError> error_;
};
