/*
 * Resolves the configured addresses, the client identifier and the voices. Both addresses take the
 * same path: the stored text is used only if it passes the address check, otherwise the built-in
 * one is returned without any error. The check can also be called directly to learn why a text is
 * refused. Voices come from one fixed list, and lookups that find nothing end at its first entry.
 */
#include "model/AppConfig.h"

#include "platform/settings/SettingsStore.h"

#include <QHostAddress>
#include <algorithm>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

bool isLoopbackHost(const QString &host)
{
    if (host.compare("localhost"_L1, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl acceptedURL(const SettingsStore &settings, QLatin1StringView key, QLatin1StringView builtIn)
{
    if (const auto stored = settings.string(key)) {
        if (const auto url = AppConfig::checkBackendAddress(*stored))
            return *url;
    }
    return QUrl(builtIn);
}

} // namespace

QUrl AppConfig::backendBaseURL()
{
    return backendBaseURL(SettingsStore::shared());
}

QUrl AppConfig::backendBaseURL(const SettingsStore &settings)
{
    return acceptedURL(
        settings, QLatin1StringView(backendBaseURLKey), QLatin1StringView(builtInBackendAddress));
}

std::expected<QUrl, BackendAddressError> AppConfig::checkBackendAddress(const QString &text)
{
    // Strict mode makes malformed text invalid instead of letting QUrl repair it.
    const QUrl url(text, QUrl::StrictMode);
    // A name and password would be kept in the plain settings file; a query or a
    // fragment is never part of a base address.
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty()
        || url.authority().contains(u'@') || url.hasQuery() || url.hasFragment())
        return std::unexpected(BackendAddressError::notAnAddress);
    const QString scheme = url.scheme();
    if (scheme == "https"_L1 || (scheme == "http"_L1 && isLoopbackHost(url.host())))
        return url;
    return std::unexpected(BackendAddressError::notSecure);
}

QUrl AppConfig::identityProviderURL(const SettingsStore &settings)
{
    return acceptedURL(settings, QLatin1StringView(identityProviderURLKey),
        QLatin1StringView(builtInIdentityProviderAddress));
}

QString AppConfig::identityProviderClientID(const SettingsStore &settings)
{
    const auto stored = settings.string(QLatin1StringView(identityProviderClientIDKey));
    // Trimming serves only to detect a blank value; a usable one is returned exactly as stored,
    // with any surrounding spaces.
    return stored && !stored->trimmed().isEmpty() ? *stored : QString::fromLatin1(builtInClientID);
}

const QList<Voice> &AppConfig::voices()
{
    // Built once and kept until the program ends, so the references handed out by the lookups stay
    // valid.
    static const QList<Voice> catalog {
        { u"glimra"_s, u"Glimra"_s, QLatin1StringView(Voice::google), u"en-US-Chirp3-HD-Aoede"_s },
        { u"dorin"_s, u"Dorin"_s, QLatin1StringView(Voice::google), u"en-US-Chirp3-HD-Charon"_s },
        { u"selka"_s, u"Selka"_s, QLatin1StringView(Voice::elevenLabs), u"q4TzVm8sLkR2wNcYp6Hd"_s },
        { u"tavel"_s, u"Tavel"_s, QLatin1StringView(Voice::elevenLabs), u"Jf3nB9xKaE7uGsW1tZrM"_s },
    };
    return catalog;
}

const Voice &AppConfig::defaultVoice()
{
    // The order of the catalog matters: moving another voice to the front changes the default and
    // the fallback for unknown ids.
    return voices().first();
}

const Voice &AppConfig::voice(QStringView id)
{
    const auto &catalog = voices();
    const auto found = std::ranges::find_if(catalog, [id](const Voice &voice) { return voice.id == id; });
    return found == catalog.end() ? defaultVoice() : *found;
}

bool AppConfig::isCatalogVoiceID(QStringView id)
{
    return std::ranges::any_of(voices(), [id](const Voice &voice) { return voice.id == id; });
}

} // namespace oravel
