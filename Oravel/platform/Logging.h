#pragma once

#include <QLoggingCategory>

// One category per subsystem, named "app.oravel.mac.<Category>".
// Secrets (tokens, codes, verifiers) never go into any of them.
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcBackend)
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcImport)
Q_DECLARE_LOGGING_CATEGORY(lcDocx)
Q_DECLARE_LOGGING_CATEGORY(lcAccounts)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
// Named categories that the system's own log lines use.
Q_DECLARE_LOGGING_CATEGORY(lcReadingDrop)
