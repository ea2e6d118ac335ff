#pragma once

#include <array>
#include <string_view>

namespace oravel {

// The steps of a hand-off, in a fixed order shared by the program and its
// companions; the name is what the hand-off log writes.
enum class ShareHandoffPhase {
    extensionEntered,
    viewLoaded,
    viewAppeared,
    requestStarted,
    duplicateRequest,
    missingInput,
    fileOffered,
    fileDecoded,
    fileRejected,
    urlOffered,
    textOffered,
    attributedTextOffered,
    unsupportedInput,
    depositContainerUnavailable,
    depositStarted,
    directoryCreated,
    fileCopied,
    metadataSaved,
    depositFailed,
    wakeRequested,
    wakeSucceeded,
    wakeRejected,
    completionSucceeded,
    completionFailed,
    schemeReceived,
    inboxRequested,
    readContainerUnavailable,
    inboxMissing,
    inboxRead,
    duplicateInbox,
    filePreparationFinished,
    finderSchemeReceived,
    finderPermissionPresented,
    finderPermissionRevealed,
    finderFileSelected,
    finderPermissionCancelled,
};

inline constexpr std::array<std::string_view, 36> shareHandoffPhaseNames {
    "extensionEntered",
    "viewLoaded",
    "viewAppeared",
    "requestStarted",
    "duplicateRequest",
    "missingInput",
    "fileOffered",
    "fileDecoded",
    "fileRejected",
    "urlOffered",
    "textOffered",
    "attributedTextOffered",
    "unsupportedInput",
    "depositContainerUnavailable",
    "depositStarted",
    "directoryCreated",
    "fileCopied",
    "metadataSaved",
    "depositFailed",
    "wakeRequested",
    "wakeSucceeded",
    "wakeRejected",
    "completionSucceeded",
    "completionFailed",
    "schemeReceived",
    "inboxRequested",
    "readContainerUnavailable",
    "inboxMissing",
    "inboxRead",
    "duplicateInbox",
    "filePreparationFinished",
    "finderSchemeReceived",
    "finderPermissionPresented",
    "finderPermissionRevealed",
    "finderFileSelected",
    "finderPermissionCancelled",
};

static_assert(static_cast<std::size_t>(ShareHandoffPhase::finderPermissionCancelled) + 1
    == shareHandoffPhaseNames.size());

[[nodiscard]] constexpr std::string_view name(ShareHandoffPhase phase)
{
    return shareHandoffPhaseNames[static_cast<std::size_t>(phase)];
}

} // namespace oravel
