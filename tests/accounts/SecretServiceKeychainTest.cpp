#include "accounts/SecretServiceKeychain.h"

#include <gtest/gtest.h>

#include <QUuid>

using oravel::Keychain;
using oravel::SecretServiceKeychain;

// Needs a running Secret Service; tests/scripts/secret-service-keychain runs
// it with gnome-keyring on a private session bus.
TEST(SecretServiceKeychain, KeepsItemsAcrossInstances)
{
    if (qEnvironmentVariable("ORAVEL_SECRET_SERVICE") != QLatin1String("1"))
        GTEST_SKIP() << "no Secret Service session; run tests/scripts/secret-service-keychain";
    const QString service = QStringLiteral("app.oravel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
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
        GTEST_SKIP() << "needs a session bus without a Secret Service; run tests/scripts/secret-service-keychain";
    SecretServiceKeychain keychain(QStringLiteral("app.oravel.test"));
    EXPECT_EQ(keychain.read(QStringLiteral("auth-state")).status, Keychain::ReadStatus::notFound);
    EXPECT_FALSE(keychain.isPersistent());
    keychain.write(QStringLiteral("auth-state"), "{}");
    EXPECT_EQ(keychain.read(QStringLiteral("auth-state")).data, QByteArray("{}"));
}
