#pragma once

#include "model/PlaybackSlot.h"

#include <QSet>
#include <QString>

// Whether a slot is plain prose that may play before its interpretation
// arrives: no links, symbols, numbers, ellipses, inner dots, acronyms, odd
// capitals or words whose pronunciation depends on their meaning.
namespace oravel::FastPathEligibility {

[[nodiscard]] const QSet<QString> &heteronyms();
[[nodiscard]] bool isFastPathEligible(const PlaybackSlot &slot);

} // namespace oravel::FastPathEligibility
