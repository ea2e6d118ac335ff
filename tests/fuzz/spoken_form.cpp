// Rewrites arbitrary text into spoken form, and spells the number made of the
// first eight bytes in every way the normaliser offers.
#include "model/SpokenFormNormalizer.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace normalizer = oravel::SpokenFormNormalizer;
    if (size >= sizeof(qint64)) {
        qint64 n = 0;
        std::memcpy(&n, data, sizeof n);
        (void)normalizer::numberWords(n);
        (void)normalizer::yearWords(n);
        (void)normalizer::ordinalWords(n);
    }
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)normalizer::normalize(text);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        (void)normalizer::decimalWords(QStringView(text).left(point), QStringView(text).mid(point + 1));
    (void)normalizer::meridiemLetters(text);
    return 0;
}
