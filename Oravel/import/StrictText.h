#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace oravel {

// UTF-8 that decodes without a single replacement, or nothing.
[[nodiscard]] std::optional<QString> strictUtf8(const QByteArray &bytes);

// Percent escapes decoded; nothing for a malformed escape or bytes that are not UTF-8.
[[nodiscard]] std::optional<QString> strictPercentDecoded(const QString &text);

} // namespace oravel
