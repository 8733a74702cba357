#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

// One field of a change set: absent, or present with a value. For a nullable column the value
// type is std::optional, so "present with null" is Value<std::optional<T>>(std::nullopt); a
// non-nullable column cannot be given null.
template<class T> class Value
{
public:
    Value() = default;

    template<class U>
    requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U &&>)
        Value(U &&value) // NOLINT: implicit, so that fields read `c.name = text`
        : value_(std::in_place, std::forward<U>(value))
    { }

    static Value absent() { return {}; }

    bool isPresent() const { return value_.has_value(); }
    // The present value; only valid when present.
    const T &value() const { return *value_; }

    friend bool operator==(const Value &, const Value &) = default;

private:
    std::optional<T> value_;
};

// A field the insert form cannot do without: an aggregate holding one has no default value,
// so leaving it out of a designated initialiser does not compile.
template<class T> class Required
{
public:
    template<class U>
    requires(!std::same_as<std::remove_cvref_t<U>, Required> && std::constructible_from<T, U &&>)
        Required(U &&value) // NOLINT: implicit, so that the insert form reads `.name = text`
        : value_(std::forward<U>(value))
    { }

    const T &value() const { return value_; }

private:
    T value_;
};
