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

namespace {

struct Utf8Lead {
    int continuationBytes;
    char32_t bits;
    char32_t smallest; // below this the form is overlong
};

std::optional<Utf8Lead> utf8Lead(unsigned char lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return Utf8Lead { 1, char32_t(lead & 0x1f), 0x80 };
    if (lead >= 0xe0 && lead <= 0xef)
        return Utf8Lead { 2, char32_t(lead & 0x0f), 0x800 };
    if (lead >= 0xf0 && lead <= 0xf4)
        return Utf8Lead { 3, char32_t(lead & 0x07), 0x10000 };
    return std::nullopt;
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        const auto form = utf8Lead(lead);
        if (!form || end - p < form->continuationBytes)
            return false;
        char32_t codePoint = form->bits;
        for (int i = 0; i < form->continuationBytes; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (p[i] & 0x3f);
        }
        p += form->continuationBytes;
        if (codePoint < form->smallest || codePoint > 0x10ffff
            || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }
    return true;
}

} // namespace oravel
