#pragma once

#include <QByteArray>
#include <expected>
#include <optional>

namespace oravel {

// Cuts a newline-delimited JSON body into records, one byte at a time, with
// hard limits on one record and on the whole body.
class NDJSONFrames {
public:
    enum class FramingError { recordTooLarge, streamTooLarge, invalidUTF8 };

    static constexpr qsizetype maximumRecordBytes = 262144;
    static constexpr qint64 maximumStreamBytes = 16777216;

    // A finished record, or none while one is still being collected.
    std::expected<std::optional<QByteArray>, FramingError> append(char byte);
    // The last record when the body did not end with a line feed.
    std::expected<std::optional<QByteArray>, FramingError> finish();

    [[nodiscard]] qint64 received() const { return m_received; }

private:
    static std::expected<std::optional<QByteArray>, FramingError> complete(QByteArray record);

    QByteArray m_pending;
    qint64 m_received = 0;
};

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

} // namespace oravel
