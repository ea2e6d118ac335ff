#pragma once

#include <QStringList>

#include <functional>

namespace oravel {

// The quick action: the first file given goes into the inbox and the program
// is woken for it. Nothing is reported: a failed deposit leaves nothing
// behind, an item nobody was woken for stays for a later wake-up.
namespace QuickActionHandler {

using Wake = std::function<bool(const QString &url)>;

void handle(const QStringList &files, const Wake &wake);

} // namespace QuickActionHandler

} // namespace oravel
