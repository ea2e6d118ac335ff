#pragma once

#include "platform/async/CopyOf.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace oravel {

namespace detail {
class SharedResultSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};
} // namespace detail

// One running operation that several callers await: each gets a copy of its
// value. (A QCoro task allows one awaiter only.) Main thread only.
template <typename T> class SharedResult {
public:
    explicit SharedResult(QCoro::Task<T> &&task)
        : m_state(std::make_shared<State>())
    {
        drive(std::move(task), m_state);
    }

    [[nodiscard]] bool isFinished() const { return m_state->value.has_value(); }

    // The value, once the operation has finished.
    [[nodiscard]] const std::optional<T> &peek() const { return m_state->value; }

    QCoro::Task<T> value() const
    {
        auto state = m_state;
        if (!state->value)
            co_await qCoro(&state->signal, &detail::SharedResultSignal::finished);
        // The stored value must stay for the next awaiter.
        co_return copyOf(*state->value);
    }

private:
    struct State {
        std::optional<T> value;
        detail::SharedResultSignal signal;
    };

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        state->value = co_await std::move(task);
        Q_EMIT state->signal.finished();
    }

    std::shared_ptr<State> m_state;
};

} // namespace oravel
