// Reads arbitrary bytes as a stored "session.json": the store's streaming read
// gives what Qt's tree gives, whole and in small pieces, and a reading that
// decodes must encode again and decode to an equal reading.
#include "model/ListeningSession.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// A decoded value counts only if the reader also finishes without an error, so input that goes
// wrong after the value gives nothing.
std::optional<oravel::ListeningSession> streamed(oravel::json::Reader &reader)
{
    auto session = oravel::readJson<oravel::ListeningSession>(reader, {});
    if (!reader.finish() || !session)
        return std::nullopt;
    return std::move(*session);
}

std::optional<oravel::ListeningSession> streamedInPieces(const QByteArray &bytes, qsizetype piece)
{
    qsizetype at = 0;
    oravel::json::Reader reader([&](char *buffer, qsizetype capacity) {
        // Gives at most piece bytes a call and 0 at the end: eight bytes in pieces of 3 arrive as
        // 3, 3, 2, 0. Tokens are thereby split across calls.
        const qsizetype size = std::min({ piece, capacity, bytes.size() - at });
        std::copy_n(bytes.constData() + at, size, buffer);
        at += size;
        return size;
    });
    return streamed(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QJsonParseError error;
    const QJsonDocument document = oravel::json::parseDocument(bytes, &error);
    std::optional<oravel::ListeningSession> session;
    if (error.error == QJsonParseError::NoError) {
        if (auto decoded = oravel::fromJson<oravel::ListeningSession>(document.object()))
            session = std::move(*decoded);
    }
    const auto &tree = session;
    oravel::json::Reader whole { QByteArrayView(bytes) };
    // Optionals are compared, so the three ways must agree on refusing an input as well as on the
    // reading they get from it.
    if (streamed(whole) != tree || streamedInPieces(bytes, 3) != tree)
        std::abort();
    if (!session)
        return 0;
    const auto object = oravel::toJson(*session);
    if (!object)
        std::abort();
    // Goes through bytes rather than handing the object straight back, so that a value which
    // changes when written as text is noticed.
    const QByteArray stored = QJsonDocument(*object).toJson(QJsonDocument::Compact);
    const auto again = oravel::fromJson<oravel::ListeningSession>(QJsonDocument::fromJson(stored).object());
    if (!again || !(*again == *session))
        std::abort();
    return 0;
}
