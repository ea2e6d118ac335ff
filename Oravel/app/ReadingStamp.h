#pragma once

#include <QUuid>

namespace oravel {

// What an asynchronous step of a reading took with it when it began, so that
// it can tell afterwards whether its result still applies: the reading request
// (a new reading replaces it), the account generation (every account change
// moves it) and how many voices the user had chosen.
struct ReadingStamp {
    QUuid request;
    qint64 generation = 0;
    int voiceRevision = 0;

    friend bool operator==(const ReadingStamp &, const ReadingStamp &) = default;
};

} // namespace oravel
