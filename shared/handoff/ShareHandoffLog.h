#pragma once

#include "shared/handoff/ShareHandoffPhase.h"

#include <QLoggingCategory>
#include <QString>
#include <functional>

namespace oravel {

// The category of the hand-off log and of the shared container's own warnings.
Q_DECLARE_LOGGING_CATEGORY(lcShareHandoff)

// The hand-off log of the program and the companions that use the inbox: one
// journal entry "phase=<name>" per step, with the item's id when known.
// Any thread.
namespace ShareHandoffLog {

// Off with QT_LOGGING_RULES="app.oravel.mac.ShareHandoff.info=false"; then only
// the level is checked.
void log(ShareHandoffPhase phase, const QString &itemID = {});

// Tests see every logged phase here as well (nothing: no observer).
using Observer = std::function<void(ShareHandoffPhase, const QString &itemID)>;
void setObserver(Observer observer);

} // namespace ShareHandoffLog

} // namespace oravel
