#include "backend/NDJSONFrames.h"

namespace oravel {

std::expected<std::optional<QByteArray>, NDJSONFrames::FramingError> NDJSONFrames::append(char byte)
{
    if (m_received == maximumStreamBytes)
        return std::unexpected(FramingError::streamTooLarge);
    ++m_received;
    if (byte != '\n') {
        if (m_pending.size() >= maximumRecordBytes)
            return std::unexpected(FramingError::recordTooLarge);
        m_pending.append(byte);
        return std::nullopt;
    }
    return complete(std::exchange(m_pending, {}));
}

std::expected<std::optional<QByteArray>, NDJSONFrames::FramingError> NDJSONFrames::finish()
{
    return complete(std::exchange(m_pending, {}));
}

std::expected<std::optional<QByteArray>, NDJSONFrames::FramingError> NDJSONFrames::complete(QByteArray record)
{
    if (record.endsWith('\r'))
        record.chop(1);
    if (record.isEmpty())
        return std::nullopt;
    if (!isValidUtf8(record))
        return std::unexpected(FramingError::invalidUTF8);
    return record;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        char32_t codePoint = 0;
        char32_t minimum = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1, codePoint = lead & 0x1f, minimum = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2, codePoint = lead & 0x0f, minimum = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3, codePoint = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (p[i] & 0x3f);
        }
        p += more;
        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }
    return true;
}

} // namespace oravel
