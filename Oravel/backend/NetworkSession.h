#pragma once

class QNetworkAccessManager;

namespace oravel {

// The one network manager of the process, made on first use on the main
// thread and owned by the application object. Never use it from pool threads.
QNetworkAccessManager &sharedNetworkSession();

} // namespace oravel
