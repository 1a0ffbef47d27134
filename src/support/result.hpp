// Result type shared by every layer: a value, or an error with a short message
// and where it was raised. Nothing in the libraries throws across an API.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/source_location.hpp"

namespace veloria {

struct Error {
    std::string message;
    SourceLocation where = SourceLocation::current();

    // "file:line:column" of the place that raised the error.
    std::string location() const {
        return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
               std::to_string(where.column());
    }
};

inline Error make_error(std::string message,
                        SourceLocation where = SourceLocation::current()) {
    return Error{std::move(message), where};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(state_); }
    Error& error() { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }
    Error& error() { return error_; }

private:
    Error error_{};
    bool failed_ = false;
};

}  // namespace veloria
