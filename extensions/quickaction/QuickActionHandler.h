#pragma once

#include <QStringList>
#include <functional>
#include <optional>

namespace oravel {

// The quick action: the first file given goes into the inbox and the program
// is woken for it. A failed deposit leaves nothing behind and is answered
// with the sentence for the user; an item nobody was woken for stays for a
// later wake-up, which is no failure here.
namespace QuickActionHandler {

using Wake = std::function<bool(const QString &url)>;

[[nodiscard]] std::optional<QString> handle(const QStringList &files, const Wake &wake);

} // namespace QuickActionHandler

} // namespace oravel
