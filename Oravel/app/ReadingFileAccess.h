#pragma once

#include <QUrl>
#include <functional>
#include <memory>

namespace oravel {

// Holds access to a file the user handed over for the length of its import
// and gives it back exactly once: on endAccess() or, at the latest, when the
// object goes. Access that was never obtained is never given back.
class ReadingFileAccess {
public:
    using Stop = std::function<void(const QUrl &)>;

    ReadingFileAccess(QUrl url, bool acquired, Stop stop);
    ~ReadingFileAccess();
    ReadingFileAccess(const ReadingFileAccess &) = delete;
    ReadingFileAccess &operator=(const ReadingFileAccess &) = delete;

    // A local file needs no grant on this desktop: holding it is the access.
    [[nodiscard]] static std::shared_ptr<ReadingFileAccess> forLocalFile(const QUrl &url);

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] bool acquired() const { return m_acquired; }
    void endAccess();

private:
    QUrl m_url;
    bool m_acquired;
    Stop m_stop;
};

} // namespace oravel
