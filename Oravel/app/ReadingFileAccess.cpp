/*
 * Ties access to a file to an object's lifetime, with a callback that gives it back.
 */
#include "app/ReadingFileAccess.h"

namespace oravel {

ReadingFileAccess::ReadingFileAccess(QUrl url, bool acquired, Stop stop)
    : m_url(std::move(url))
    , m_acquired(acquired)
    , m_stop(std::move(stop))
{
}

ReadingFileAccess::~ReadingFileAccess()
{
    endAccess();
}

std::shared_ptr<ReadingFileAccess> ReadingFileAccess::forLocalFile(const QUrl &url)
{
    return std::make_shared<ReadingFileAccess>(url, url.isLocalFile(), [](const QUrl &) {});
}

void ReadingFileAccess::endAccess()
{
    if (!m_acquired)
        return;
    // Cleared before the callback runs, so a further call, or the destructor's, returns early.
    m_acquired = false;
    if (m_stop)
        m_stop(m_url);
}

} // namespace oravel
