/*
 * Converts slot kinds to and from their stored text; decoding searches the cases through rawValue,
 * so both directions share one spelling.
 */
#include "model/SlotKind.h"

#include <QHashFunctions>

namespace oravel {

using namespace Qt::StringLiterals;

QString rawValue(SlotKind kind)
{
    switch (kind) {
    case SlotKind::sentence:
        return u"sentence"_s;
    case SlotKind::table:
        return u"table"_s;
    case SlotKind::code:
        return u"code"_s;
    case SlotKind::imageAlt:
        return u"image_alt"_s;
    }
    // The switch has no default, so compilers can warn when a new case lacks its text.
    Q_UNREACHABLE();
    return {};
}

size_t qHash(SlotKind kind, size_t seed)
{
    return qHash(rawValue(kind), seed);
}

template <> Decoded<SlotKind> fromJson<SlotKind>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    auto raw = fromJson<QString>(value, codingPath);
    if (!raw)
        return std::unexpected(raw.error());
    // The match is exact: "image_alt" decodes, while "imageAlt" or "Table" gives a dataCorrupted
    // error.
    if (const auto kind = fromRawValue<SlotKind>(*raw))
        return *kind;
    return std::unexpected(DecodingError { DecodingError::Kind::dataCorrupted, codingPath.toString(),
        u"Cannot initialize SlotKind from invalid String value "_s + *raw });
}

} // namespace oravel
