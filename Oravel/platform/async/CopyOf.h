#pragma once

#include <type_traits>

namespace oravel {

// A copy of a value that must outlive a `co_return`: QCoro 0.8's
// return_value(U&&) moves from any non-const lvalue it is given, so
// `co_return m_member;` (or `*pointer`, `*optional`) would empty the source.
// Write `co_return copyOf(m_member);` to keep it, `std::move(...)` to give it up.
template <typename T> [[nodiscard]] std::remove_cvref_t<T> copyOf(const T &value)
{
    return value;
}

} // namespace oravel
