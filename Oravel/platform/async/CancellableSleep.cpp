#include "platform/async/CancellableSleep.h"

#include <QCoreApplication>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace oravel {
namespace {

struct SleepState {
    std::coroutine_handle<> handle;
    QTimer timer;
    bool fired = false;
    bool completed = false;

    // The first of timer and cancellation wins. The coroutine resumes from a
    // fresh event so that neither the timer nor cancel() is still on the stack
    // when the coroutine goes on and tears this state down.
    void finish(bool didComplete)
    {
        if (fired)
            return;
        fired = true;
        completed = didComplete;
        timer.stop();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h = handle] { h.resume(); }, Qt::QueuedConnection);
    }
};

class SleepAwaiter {
public:
    SleepAwaiter(std::chrono::milliseconds duration, CancellationToken token)
        : m_duration(duration)
        , m_token(std::move(token))
        , m_state(std::make_shared<SleepState>())
    {
    }

    bool await_ready() const noexcept { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        m_state->timer.setSingleShot(true);
        QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer,
            [state = m_state.get()] { state->finish(true); });
        m_registration = m_token.onCancel([weak = std::weak_ptr(m_state)] {
            if (auto state = weak.lock())
                state->finish(false);
        });
        m_state->timer.start(m_duration);
    }

    bool await_resume()
    {
        if (m_registration != 0)
            m_token.removeHandler(m_registration);
        return !m_token.isCancelled() && m_state->completed;
    }

private:
    std::chrono::milliseconds m_duration;
    CancellationToken m_token;
    std::shared_ptr<SleepState> m_state;
    quint64 m_registration = 0;
};

} // namespace

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancellationToken token)
{
    co_return co_await SleepAwaiter(duration, std::move(token));
}

} // namespace oravel
