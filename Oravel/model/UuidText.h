#pragma once

#include <QString>
#include <QUuid>

namespace oravel {

// The form this program writes and compares UUIDs in: upper-case, 36
// characters, no braces (QUuid::toString alone gives lower case).
[[nodiscard]] inline QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace oravel
