/*
 * Gives text and URLs one comparison form for both equality and hash, so equal values hash alike.
 */
#include "model/RecordEquality.h"

namespace oravel::record {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool same(const QString &a, const QString &b)
{
    // Identical strings skip normalising; U+00E9 still equals "e" followed by U+0301.
    return a == b || canonical(a) == canonical(b);
}

bool same(const QUrl &a, const QUrl &b)
{
    return a.toString(QUrl::FullyEncoded) == b.toString(QUrl::FullyEncoded);
}

size_t hashOf(const QString &text, size_t seed)
{
    return qHash(canonical(text), seed);
}

size_t hashOf(const QUrl &url, size_t seed)
{
    return qHash(url.toString(QUrl::FullyEncoded), seed);
}

} // namespace oravel::record
