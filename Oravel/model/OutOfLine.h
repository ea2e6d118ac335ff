#pragma once

#include <QSharedData>
#include <QSharedDataPointer>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace oravel {

// An optional value kept on the heap behind one pointer, for the fields that
// most records leave unset: a large reading holds hundreds of thousands of
// records, and unset it costs the pointer alone. Copies share the value until
// one of them changes it, as Qt's own values do. It reads and assigns like
// std::optional.
template <class T> class OutOfLine {
    // A plain value rather than something optional itself.
    template <class U>
    static constexpr bool isPlain
        = !std::same_as<std::remove_cvref_t<U>,
              OutOfLine> && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> && !std::same_as<std::remove_cvref_t<U>, std::optional<T>>;

public:
    OutOfLine() = default;
    OutOfLine(std::nullopt_t) { }
    template <class U = T>
    requires(isPlain<U> &&std::constructible_from<T, U &&>) OutOfLine(U &&value)
        : m_holder(new Holder { {}, T(std::forward<U>(value)) })
    {
    }
    OutOfLine(const std::optional<T> &value)
        : m_holder(value ? new Holder { {}, *value } : nullptr)
    {
    }
    OutOfLine(std::optional<T> &&value)
        : m_holder(value ? new Holder { {}, std::move(*value) } : nullptr)
    {
    }

    [[nodiscard]] bool has_value() const { return m_holder.constData() != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T &operator*() const { return m_holder.constData()->value; }
    const T *operator->() const { return &m_holder.constData()->value; }
    // Non-const access first takes a value of its own.
    T &operator*() { return m_holder->value; }
    T *operator->() { return &m_holder->value; }

    template <class U> [[nodiscard]] T value_or(U &&fallback) const
    {
        return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { m_holder.reset(); }

    operator std::optional<T>() const { return has_value() ? std::optional<T>(**this) : std::nullopt; }

    friend bool operator==(const OutOfLine &a, const OutOfLine &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const OutOfLine &a, const std::optional<T> &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    template <class U>
    requires(isPlain<U>) friend bool operator==(const OutOfLine &a, const U &b) { return a && *a == b; }
    friend bool operator==(const OutOfLine &a, std::nullopt_t) { return !a; }

private:
    struct Holder : QSharedData {
        T value;
    };
    QSharedDataPointer<Holder> m_holder;
};

} // namespace oravel
