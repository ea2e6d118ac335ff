#include "platform/audio/AudioSinkChoice.h"

#include "platform/Logging.h"

namespace oravel {

namespace {
const QString kWavPrefix = QStringLiteral("wav:");
} // namespace

AudioSinkChoice AudioSinkChoice::parse(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed == QLatin1String("pulse"))
        return { Kind::soundServer, {} };
    if (trimmed == QLatin1String("null"))
        return { Kind::null, {} };
    if (trimmed.startsWith(kWavPrefix) && trimmed.size() > kWavPrefix.size())
        return { Kind::wavFile, trimmed.mid(kWavPrefix.size()) };
    qCWarning(lcPlatform) << "Unknown ORAVEL_AUDIO_SINK value; using the default output:" << trimmed;
    return {};
}

AudioSinkChoice AudioSinkChoice::fromEnvironment()
{
    return parse(qEnvironmentVariable("ORAVEL_AUDIO_SINK"));
}

} // namespace oravel
