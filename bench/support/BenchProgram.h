#pragma once

#include "accounts/MemoryKeychain.h"
#include "app/AppState.h"
#include "model/LocalStore.h"
#include "platform/settings/SettingsStore.h"
#include "playback/BackendClientPlayback.h"
#include "playback/SystemPlaybackServices.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace oravel::bench {

// What the central state stands on in a benchmark: settings, keychain and
// readings store in a fresh folder, and a clipboard of its own.
struct BenchProgram {
    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(QStringLiteral("settings.json")) };
    MemoryKeychain keychain;
    LocalStore store { [this] { return std::optional(dir.filePath(QStringLiteral("container"))); } };
    QMimeData clipboard;

    // The central state playing through the given services, the system's on the null sink by default.
    std::unique_ptr<AppState> makeState(PlaybackEngine::Services services
        = makeSystemPlaybackServices(AudioSinkChoice::parse(QStringLiteral("null"))))
    {
        return std::make_unique<AppState>(AppState::Environment {
            .settings = settings,
            .keychain = keychain,
            .store = store,
            .player = std::move(services),
            .clipboard = [this] { return &clipboard; },
            .playbackClient = &BackendClientPlayback::make,
        });
    }
};

} // namespace oravel::bench
