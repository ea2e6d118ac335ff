// Turns arbitrary UTF-8 into a reading; a reading made must keep its slots
// within the slot limit, point only at its own sentences, and be storable.
#include "model/TextPipeline.h"

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr size_t maximumInputBytes = 64 * 1024;

bool slotsAreSound(const oravel::ListeningSession &session)
{
    if (!session.slots)
        return true;
    for (const oravel::PlaybackSlot &slot : *session.slots) {
        if (slot.text.size() > oravel::TextPipeline::slotTextLimit)
            return false;
        for (const qint64 index : slot.sentenceIndices) {
            if (index < 0 || index >= session.sentences.size())
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maximumInputBytes)
        return 0;
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto session = oravel::TextPipeline::makeSession(u"Title"_s, u"Clipboard"_s, text);
    if (session && (session->sentences.isEmpty() || !slotsAreSound(*session) || !oravel::toJson(*session)))
        std::abort();
    return 0;
}
