#include "playback/SystemPlaybackServices.h"

#include "model/LocalStore.h"
#include "platform/audio/AudioGraph.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "playback/LocalReadingStore.h"

namespace oravel {

PlaybackEngine::Services makeSystemPlaybackServices(AudioSinkChoice output)
{
    auto graph = std::make_unique<AudioGraph>(std::move(output));
    // The player owns both and destroys the voice before the graph.
    auto voice = std::make_unique<EspeakSynthesizer>(*graph);
    return { std::move(graph), std::move(voice), std::make_shared<LocalReadingStore>(LocalStore::shared()),
        std::make_shared<SteadyPlaybackClock>(), PlaybackAudioFormat::decode, PlaybackTiming {},
        PlaybackAudioFormat::BlockDecoder::open };
}

} // namespace oravel
