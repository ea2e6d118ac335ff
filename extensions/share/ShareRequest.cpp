#include "extensions/share/ShareRequest.h"

#include "extensions/common/ApplicationWake.h"
#include "extensions/common/CompanionArguments.h"
#include "extensions/common/HandoffFailure.h"
#include "shared/handoff/ShareHandoffLog.h"
#include "shared/handoff/SharedInbox.h"

namespace oravel {

namespace {

using Phase = ShareHandoffPhase;

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

ShareRequest::ShareRequest(Wake wake)
    : m_wake(std::move(wake))
{
}

QString ShareRequest::failureSentence()
{
    return handoffFailureSentence();
}

std::optional<QString> ShareRequest::handle(const ShareInput &input)
{
    ShareHandoffLog::log(Phase::requestStarted);
    if (!input.files.isEmpty()) {
        ShareHandoffLog::log(Phase::fileOffered);
        const QUrl file = fileArgumentURL(input.files.constFirst());
        if (!file.isLocalFile()) {
            ShareHandoffLog::log(Phase::fileRejected);
            return finish(false);
        }
        ShareHandoffLog::log(Phase::fileDecoded);
        return depositAndWake(std::nullopt, file);
    }
    if (input.url) {
        ShareHandoffLog::log(Phase::urlOffered);
        const QUrl url(*input.url, QUrl::StrictMode);
        if (input.url->isEmpty() || !url.isValid())
            return finish(false);
        // A link is kept as written: its scheme decides the item's kind.
        if (url.isLocalFile())
            return depositAndWake(std::nullopt, url);
        return depositAndWake(*input.url, std::nullopt);
    }
    if (input.text) {
        ShareHandoffLog::log(Phase::textOffered);
        return depositAndWake(*input.text, std::nullopt);
    }
    if (input.standardInput && !isBlank(*input.standardInput)) {
        ShareHandoffLog::log(Phase::attributedTextOffered);
        return depositAndWake(*input.standardInput, std::nullopt);
    }
    ShareHandoffLog::log(input.standardInput ? Phase::unsupportedInput : Phase::missingInput);
    return finish(false);
}

std::optional<QString> ShareRequest::depositAndWake(
    const std::optional<QString> &text, const std::optional<QUrl> &file)
{
    const auto id = SharedInbox::deposit(text, file);
    if (!id)
        return finish(false);
    ShareHandoffLog::log(Phase::wakeRequested, *id);
    if (m_wake(ApplicationWake::playURL(*id))) {
        ShareHandoffLog::log(Phase::wakeSucceeded, *id);
        return finish(true);
    }
    ShareHandoffLog::log(Phase::wakeRejected, *id);
    SharedInbox::remove(*id);
    return finish(false);
}

std::optional<QString> ShareRequest::finish(bool succeeded)
{
    ShareHandoffLog::log(succeeded ? Phase::completionSucceeded : Phase::completionFailed);
    return succeeded ? std::nullopt : std::optional(failureSentence());
}

} // namespace oravel
