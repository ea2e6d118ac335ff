#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace oravel {

// The order check of one synthesis reply: "start", then "audio" and other
// events, then "done"; an "error" may come at any point before "done".
struct SlotStreamOrder {
    QString expectedSlotID;
    bool started = false;
    bool sawAudio = false;
    bool done = false;
    bool invalid = false;

    // False when the reply must be rejected; every later event is then too.
    bool accept(
        const QString &type, const std::optional<QString> &slotID, const std::optional<QStringList> &slotIDs);

private:
    bool reject()
    {
        invalid = true;
        return false;
    }
};

} // namespace oravel
