#pragma once

#include "accounts/AuthStore.h"
#include "accounts/MemoryKeychain.h"
#include "model/AppConfig.h"
#include "platform/settings/SettingsStore.h"
#include "playback/FakeClock.h"
#include "support/Async.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestTokens.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace oravel::test {

// The account store against a fake identity provider on 127.0.0.1: the
// browser is a recorder of the pages it was asked to open, and the
// sign-in's time-out runs on a clock the test moves.
class SignInFixture : public ::testing::Test {
protected:
    static constexpr auto clientID = "client_01HV8Z3K5QW2N7RXJ4M9TBCDEF";
    static constexpr auto authenticatePath = "/user_management/authenticate";

    SignInFixture()
    {
        settings->setString(QLatin1String(AppConfig::identityProviderURLKey), server.baseUrl().toString());
        settings->setString(QLatin1String(AppConfig::identityProviderClientIDKey), QLatin1String(clientID));
    }

    // Waits that ended with the test still resume, from queued events, and finish.
    ~SignInFixture() override { settle(); }

    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<AuthStore> makeStore()
    {
        AuthStore::Services services { [this](const QUrl &url) {
                                          opened.append(url);
                                          return browserOpens;
                                      },
            [clock = clock](std::chrono::milliseconds duration, CancellationToken token) {
                return clock->sleep(duration, std::move(token));
            },
            [] { return QDateTime::currentDateTimeUtc(); },
            [this]() -> QNetworkAccessManager & { return network; } };
        return std::make_unique<AuthStore>(keychain, *settings, std::move(services));
    }

    void storeRecord(const AuthStore::AuthState &state)
    {
        keychain.write(QStringLiteral("auth-state"), state.toJson());
    }
    [[nodiscard]] std::optional<AuthStore::AuthState> storedRecord()
    {
        return AuthStore::AuthState::fromJson(keychain.read(QStringLiteral("auth-state")).data);
    }

    // The query value of the last page the browser was asked to open.
    [[nodiscard]] QString openedValue(const QString &name) const
    {
        return QUrlQuery(opened.last()).queryItemValue(name, QUrl::FullyDecoded);
    }
    // The provider's redirect for the running sign-in, with the given extra query.
    [[nodiscard]] QString callback(const QString &query) const
    {
        return QStringLiteral("oravel://auth/callback?") + query + QStringLiteral("&state=")
            + openedValue(QStringLiteral("state"));
    }

    static ScriptedHttpServer::Response tokens(
        const QString &access, const QString &refresh, const QString &email)
    {
        QJsonObject body { { QStringLiteral("access_token"), access },
            { QStringLiteral("refresh_token"), refresh } };
        if (!email.isNull())
            body.insert(QStringLiteral("user"), QJsonObject { { QStringLiteral("email"), email } });
        return ScriptedHttpServer::Response::json(200, body);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings
        = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("s.json")));
    MemoryKeychain keychain;
    ScriptedHttpServer server;
    QNetworkAccessManager network;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QList<QUrl> opened;
    bool browserOpens = true;
};

} // namespace oravel::test
