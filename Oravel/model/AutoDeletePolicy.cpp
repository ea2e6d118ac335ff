/*
 * Gives each policy its short stored string, and hashes a policy through that string, so the hash
 * does not depend on enumerator order.
 */
#include "model/AutoDeletePolicy.h"

#include <QHashFunctions>

namespace oravel {

using namespace Qt::StringLiterals;

QString rawValue(AutoDeletePolicy policy)
{
    switch (policy) {
    case AutoDeletePolicy::hours24:
        return u"24h"_s;
    case AutoDeletePolicy::days7:
        return u"7d"_s;
    }
    Q_UNREACHABLE();
    return {};
}

size_t qHash(AutoDeletePolicy policy, size_t seed)
{
    return qHash(rawValue(policy), seed);
}

} // namespace oravel
