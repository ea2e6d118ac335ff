#include "app/ImportActivity.h"

namespace oravel {

QString ImportActivity::kindName() const
{
    if (!m_kind)
        return {};
    switch (*m_kind) {
    case Kind::file:
        return QStringLiteral("file");
    case Kind::text:
        return QStringLiteral("text");
    case Kind::webpage:
        return QStringLiteral("webpage");
    case Kind::image:
        return QStringLiteral("image");
    }
    return {};
}

void ImportActivity::finish(QUuid request)
{
    if (m_request == request)
        *this = ImportActivity {};
}

void ImportActivity::update(Kind kind, QUuid request)
{
    if (m_request == request)
        m_kind = kind;
}

} // namespace oravel
