#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace oravel {

// The error a cancelled operation ends with; callers drop it silently.
struct Cancelled {
    friend bool operator==(const Cancelled &, const Cancelled &) = default;
};

// A cancellation flag shared by a source and the operations it may stop.
// Handlers run on the thread that calls cancel() (the main thread in this
// program), once, in the order they were added; one added after cancellation
// runs at once. isCancelled() may be read from any thread.
class CancellationToken {
public:
    using Handler = std::function<void()>;

    // A token that is never cancelled.
    CancellationToken();

    [[nodiscard]] bool isCancelled() const;
    // Returns an id for removeHandler.
    quint64 onCancel(Handler handler) const;
    void removeHandler(quint64 id) const;

private:
    friend class CancellationSource;
    struct State {
        std::atomic_bool cancelled { false };
        quint64 nextId = 1;
        std::vector<std::pair<quint64, Handler>> handlers;
    };
    explicit CancellationToken(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

class CancellationSource {
public:
    CancellationSource();

    [[nodiscard]] CancellationToken token() const;
    [[nodiscard]] bool isCancelled() const;
    void cancel();

private:
    std::shared_ptr<CancellationToken::State> m_state;
};

// Removes its handler when it goes out of scope, so a finished wait is never
// woken by a later cancel().
class CancellationRegistration {
public:
    CancellationRegistration(CancellationToken token, CancellationToken::Handler handler);
    ~CancellationRegistration();
    CancellationRegistration(const CancellationRegistration &) = delete;
    CancellationRegistration &operator=(const CancellationRegistration &) = delete;

private:
    CancellationToken m_token;
    quint64 m_id;
};

} // namespace oravel
