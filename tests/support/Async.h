#pragma once

#include <QCoroTask>
#include <utility>

namespace oravel::test {

// Runs a coroutine to completion on a nested event loop and returns its value.
template <typename T> T await(QCoro::Task<T> &&task)
{
    if constexpr (std::is_void_v<T>)
        QCoro::waitFor(std::move(task));
    else
        return QCoro::waitFor(std::move(task));
}

} // namespace oravel::test
