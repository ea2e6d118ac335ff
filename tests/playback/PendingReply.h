#pragma once

#include "platform/async/CancellationToken.h"

#include <QCoreApplication>
#include <coroutine>
#include <memory>
#include <optional>

namespace oravel::test {

// A reply a test hands over later. Its awaiter resumes from a fresh event,
// never inside the call that answered or cancelled it.
template <typename T> class PendingReply : public std::enable_shared_from_this<PendingReply<T>> {
public:
    [[nodiscard]] bool isAnswered() const { return m_value.has_value(); }

    void answer(T value)
    {
        if (m_value)
            return;
        m_value = std::move(value);
        if (m_handle)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h = m_handle] { h.resume(); }, Qt::QueuedConnection);
    }

    // Waits for the answer; `onCancel` gives the value a cancellation answers with.
    auto wait(CancellationToken token, T onCancel)
    {
        struct Awaiter {
            std::shared_ptr<PendingReply> reply;
            CancellationToken token;
            T onCancel;
            quint64 handler = 0;

            bool await_ready() const noexcept { return reply->m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle)
            {
                reply->m_handle = handle;
                handler = token.onCancel([weak = std::weak_ptr(reply), value = onCancel] {
                    if (auto locked = weak.lock())
                        locked->answer(value);
                });
            }
            T await_resume()
            {
                if (handler)
                    token.removeHandler(handler);
                return *reply->m_value;
            }
        };
        return Awaiter { this->shared_from_this(), std::move(token), std::move(onCancel) };
    }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_handle;
};

} // namespace oravel::test
