#pragma once

#include "backend/HttpResponse.h"

#include <QList>
#include <optional>

namespace oravel::test {

// A reply body served piece by piece, optionally ending in a failure.
class ScriptedBody : public ByteStream {
public:
    explicit ScriptedBody(QList<QByteArray> pieces, std::optional<BackendFailure> failure = std::nullopt)
        : m_pieces(std::move(pieces))
        , m_failure(std::move(failure))
    {
    }

    QCoro::Task<BackendResult<Bytes>> next() override
    {
        if (m_served < m_pieces.size())
            co_return Bytes { m_pieces.at(m_served++) };
        m_finished = true;
        if (m_failure)
            co_return std::unexpected(*m_failure);
        co_return Bytes {};
    }

    // Pieces handed out so far, and whether the end was reached.
    [[nodiscard]] qsizetype served() const { return m_served; }
    [[nodiscard]] bool finished() const { return m_finished; }

private:
    QList<QByteArray> m_pieces;
    std::optional<BackendFailure> m_failure;
    qsizetype m_served = 0;
    bool m_finished = false;
};

} // namespace oravel::test
