#include "backend/SlotStreamOrder.h"

namespace oravel {

bool SlotStreamOrder::accept(
    const QString &type, const std::optional<QString> &slotID, const std::optional<QStringList> &slotIDs)
{
    if (invalid || done)
        return reject();
    if (slotID && *slotID != expectedSlotID)
        return reject();
    if (type == u"error")
        return true;
    if (type == u"start") {
        if (started || (slotIDs && *slotIDs != QStringList { expectedSlotID }))
            return reject();
        started = true;
        return true;
    }
    if (!started)
        return reject();
    if (type == u"audio")
        sawAudio = true;
    if (type == u"done") {
        if (!sawAudio)
            return reject();
        done = true;
    }
    return true;
}

} // namespace oravel
