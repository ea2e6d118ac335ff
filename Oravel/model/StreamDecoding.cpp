/*
 * Wraps the reader's own error text in a dataCorrupted error that carries the path being decoded.
 */
#include "model/StreamDecoding.h"

namespace oravel::json {

DecodingError unreadable(const Reader &reader, const CodingPath &codingPath)
{
    return DecodingError { DecodingError::Kind::dataCorrupted, codingPath.toString(),
        QStringLiteral("The given data was not valid JSON: %1.").arg(reader.error().errorString()) };
}

} // namespace oravel::json
