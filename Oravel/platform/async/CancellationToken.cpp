/*
 * Shares one State, holding a flag, an id counter and a handler list, between a source and the
 * tokens it hands out. Only the flag is atomic, so adding or removing handlers and cancelling must
 * stay on one thread.
 */
#include "platform/async/CancellationToken.h"

#include <algorithm>

namespace oravel {

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

CancellationToken::CancellationToken(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load();
}

quint64 CancellationToken::onCancel(Handler handler) const
{
    if (isCancelled()) {
        handler();
        // Real ids start at 1, so 0 means that nothing was stored; CancellationRegistration skips
        // removal on it.
        return 0;
    }
    const quint64 id = m_state->nextId++;
    m_state->handlers.emplace_back(id, std::move(handler));
    return id;
}

void CancellationToken::removeHandler(quint64 id) const
{
    auto &handlers = m_state->handlers;
    std::erase_if(handlers, [id](const auto &entry) { return entry.first == id; });
}

CancellationSource::CancellationSource()
    : m_state(std::make_shared<CancellationToken::State>())
{
}

CancellationToken CancellationSource::token() const
{
    return CancellationToken(m_state);
}

bool CancellationSource::isCancelled() const
{
    return m_state->cancelled.load();
}

void CancellationSource::cancel()
{
    // The exchange lets only the first call run the handlers. The flag is set before they run, so
    // a handler added by one of them runs at once.
    if (m_state->cancelled.exchange(true))
        return;
    // Handlers may remove others or add new ones; run from a copy.
    auto handlers = std::exchange(m_state->handlers, {});
    for (auto &[id, handler] : handlers)
        handler();
}

CancellationRegistration::CancellationRegistration(
    CancellationToken token, CancellationToken::Handler handler)
    : m_token(std::move(token))
    , m_id(m_token.onCancel(std::move(handler)))
{
}

CancellationRegistration::~CancellationRegistration()
{
    if (m_id != 0)
        m_token.removeHandler(m_id);
}

} // namespace oravel
