#include "accounts/SecretServiceKeychain.h"

#include "accounts/AuthStore.h"
#include "platform/settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using oravel::AuthStore;
using oravel::Keychain;
using oravel::SecretServiceKeychain;
using oravel::SettingsStore;

// Needs a running Secret Service; tests/scripts/secret-service-keychain runs
// it with gnome-keyring on a private session bus.
TEST(SecretServiceKeychain, KeepsItemsAcrossInstances)
{
    if (qEnvironmentVariable("ORAVEL_SECRET_SERVICE") != QLatin1String("1"))
        GTEST_SKIP() << "no Secret Service session; run tests/scripts/secret-service-keychain";
    const QString service
        = QStringLiteral("app.oravel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray record = R"({"deviceID":"D-1"})";
    {
        SecretServiceKeychain keychain(service);
        EXPECT_EQ(keychain.read(QStringLiteral("auth-state")).status, Keychain::ReadStatus::notFound);
        EXPECT_TRUE(keychain.isPersistent());
        keychain.write(QStringLiteral("auth-state"), record);
        keychain.write(QStringLiteral("legacy"), "x");
        keychain.remove(QStringLiteral("legacy"));
        // A read queues behind the writes, so it sees them.
        EXPECT_EQ(keychain.read(QStringLiteral("auth-state")).data, record);
    }
    SecretServiceKeychain again(service);
    const Keychain::ReadResult read = again.read(QStringLiteral("auth-state"));
    EXPECT_EQ(read.status, Keychain::ReadStatus::found);
    EXPECT_EQ(read.data, record);
    EXPECT_EQ(again.read(QStringLiteral("legacy")).status, Keychain::ReadStatus::notFound);
}

TEST(SecretServiceKeychain, WithoutSecretServiceKeepsItemsForTheSession)
{
    if (qEnvironmentVariable("ORAVEL_SECRET_SERVICE") != QLatin1String("0"))
        GTEST_SKIP()
            << "needs a session bus without a Secret Service; run tests/scripts/secret-service-keychain";
    SecretServiceKeychain keychain(QStringLiteral("app.oravel.test"));
    EXPECT_EQ(keychain.read(QStringLiteral("auth-state")).status, Keychain::ReadStatus::notFound);
    EXPECT_FALSE(keychain.isPersistent());
    keychain.write(QStringLiteral("auth-state"), "{}");
    EXPECT_EQ(keychain.read(QStringLiteral("auth-state")).data, QByteArray("{}"));
}

// A Secret Service that started on demand without an unlocked login keyring:
// it answers reads, but every write would need a prompt no one can answer.
TEST(SecretServiceKeychain, LockedKeyringKeepsNothingAndTheDeviceStaysTheSame)
{
    if (qEnvironmentVariable("ORAVEL_SECRET_SERVICE") != QLatin1String("locked"))
        GTEST_SKIP() << "needs a Secret Service without an unlocked keyring; run "
                        "tests/scripts/secret-service-keychain";
    const QString service
        = QStringLiteral("app.oravel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<bool> kept;
    {
        SecretServiceKeychain keychain(service);
        keychain.write(QStringLiteral("auth-state"), "{}", [&kept](bool written) { kept = written; });
        ASSERT_TRUE(QTest::qWaitFor([&kept] { return kept.has_value(); }, 20000));
        EXPECT_FALSE(*kept);
    }

    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
    QStringList ids;
    for (int launch = 0; launch < 3; ++launch) {
        SecretServiceKeychain keychain(service);
        AuthStore store(keychain, settings);
        ids.append(store.deviceID());
        ASSERT_TRUE(QTest::qWaitFor([&store] { return store.isSessionOnly(); }, 20000))
            << "launch " << launch;
    }
    EXPECT_EQ(ids, QStringList(3, ids.first()));
}
