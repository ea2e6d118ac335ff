#pragma once

#include "accounts/CloudProcessingPolicyState.h"
#include "backend/BackendClient.h"
#include "model/AppConfig.h"
#include "platform/async/CancellableSleep.h"
#include "platform/settings/SettingsStore.h"
#include "support/Async.h"
#include "support/CapabilityRecord.h"
#include "support/ScriptedHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

namespace oravel::test {

using Response = ScriptedHttpServer::Response;

inline QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline PlaybackSlot sentenceSlot(const QString &id, const QString &text = QStringLiteral("Hello there."))
{
    PlaybackSlot slot;
    slot.id = id;
    slot.kind = SlotKind::sentence;
    slot.text = text;
    slot.sentenceIndices = { 0 };
    return slot;
}

// Lets the network manager finish tearing down aborted replies (its HTTP
// thread deletes them later) before the test program may exit; otherwise
// LeakSanitizer sees them now and then.
class NetworkTest : public testing::Test {
protected:
    void TearDown() override { test::await(sleepFor(std::chrono::milliseconds(30))); }
};

// A backend on 127.0.0.1 that serves a usable capability record, with the
// address set and an ordinary consent in force for a scope of its own.
class BackendTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        pointAt(server);
        acceptConsent(CloudProcessingPolicy::ordinary);
        server.setDefault("/v1/capabilities", Response::json(200, capabilityRecord()));
    }

    static void pointAt(const ScriptedHttpServer &backend)
    {
        SettingsStore::shared().setString(
            QLatin1StringView(AppConfig::backendBaseURLKey), backend.baseUrl().toString());
    }

    void acceptConsent(CloudProcessingPolicy policy)
    {
        CloudProcessingPolicyState::shared().update(scope, policy);
    }

    BackendClient makeClient(std::optional<QString> token = QStringLiteral("token-1"))
    {
        BackendClient::Timing timing;
        timing.requestTimeout = requestTimeout;
        timing.clock = [this] { return now; };
        return BackendClient(std::move(token), timing);
    }

    qsizetype capabilityRequests() const { return server.requests("/v1/capabilities").size(); }

    ScriptedHttpServer server;
    QString scope = QUuid::createUuid().toString();
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::chrono::milliseconds requestTimeout { 30000 };
};

} // namespace oravel::test
