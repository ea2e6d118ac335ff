#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcModel, "app.oravel.mac.Model")
Q_LOGGING_CATEGORY(lcBackend, "app.oravel.mac.Backend")
Q_LOGGING_CATEGORY(lcPlayback, "app.oravel.mac.Playback")
Q_LOGGING_CATEGORY(lcApp, "app.oravel.mac.App")
Q_LOGGING_CATEGORY(lcImport, "app.oravel.mac.Import")
Q_LOGGING_CATEGORY(lcDocx, "app.oravel.mac.Docx")
Q_LOGGING_CATEGORY(lcAccounts, "app.oravel.mac.Accounts")
Q_LOGGING_CATEGORY(lcUi, "app.oravel.mac.UI")
Q_LOGGING_CATEGORY(lcPlatform, "app.oravel.mac.Platform")
Q_LOGGING_CATEGORY(lcReadingDrop, "app.oravel.mac.ReadingDrop")
