#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <utility>

namespace oravel {

// Delivers work from any thread to a main-thread object, which is held weakly:
// when it is gone by the time the work runs, nothing happens.
// Construct on the main thread; copy freely to worker threads.
template <typename Target> class MainThreadHop {
public:
    explicit MainThreadHop(Target *target)
        : m_target(target)
    {
    }

    template <typename F> void post(F &&work) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target = m_target, work = std::forward<F>(work)]() mutable {
                if (target)
                    work(target.data());
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<Target> m_target;
};

} // namespace oravel
