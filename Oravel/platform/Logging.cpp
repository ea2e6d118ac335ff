#include "platform/Logging.h"

// Debug lines are opt-in: QT_LOGGING_RULES="app.oravel.mac.*.debug=true".

Q_LOGGING_CATEGORY(lcModel, "app.oravel.mac.Model", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBackend, "app.oravel.mac.Backend", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayback, "app.oravel.mac.Playback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "app.oravel.mac.App", QtInfoMsg)
Q_LOGGING_CATEGORY(lcImport, "app.oravel.mac.Import", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocx, "app.oravel.mac.Docx", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccounts, "app.oravel.mac.Accounts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "app.oravel.mac.UI", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "app.oravel.mac.Platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReadingDrop, "app.oravel.mac.ReadingDrop", QtInfoMsg)
