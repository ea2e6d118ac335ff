/*
 * Checks how the consent to cloud processing is written, read back and turned into the policy in
 * force, and how the shared policy state tells an outdated snapshot from a current one. A stored
 * record counts only for its own scope and the current terms; anything else reads as unselected,
 * so the user has to choose again. The state is one object for the whole process and gives a new
 * revision with each real change, which is what lets running work notice that its snapshot is old.
 */
#include "accounts/CloudProcessingConsent.h"

#include "accounts/CloudProcessingPolicyState.h"
#include "platform/settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>

using namespace oravel;
using Policy = CloudProcessingPolicy;

namespace {

const QString scopeA(64, u'a');
const QString scopeB(64, u'b');

TEST(CloudProcessingPolicy, RawValuesAndCloudUse)
{
    EXPECT_EQ(cloudProcessingPolicyFromRawValue(QStringLiteral("strict")), Policy::strict);
    // Raw values are compared with case, and an unknown one gives no policy instead of a default.
    EXPECT_EQ(cloudProcessingPolicyFromRawValue(QStringLiteral("Strict")), std::nullopt);
    EXPECT_EQ(cloudProcessingPolicyFromRawValue(QStringLiteral("none")), std::nullopt);
    EXPECT_FALSE(allowsCloud(Policy::unselected));
    EXPECT_TRUE(allowsCloud(Policy::ordinary));
    EXPECT_TRUE(allowsCloud(Policy::strict));
}

TEST(CloudProcessingConsent, StoredFormIsCompactInMemberOrder)
{
    // The members come as version, scope, policy. A QJsonObject would sort them by name and put
    // policy first. The quote in the scope is escaped and the slash is not.
    EXPECT_EQ(CloudProcessingConsent::accepted(QStringLiteral("s/\"1")).encoded(),
        QByteArray(R"({"version":"2026-12-18-provider-terms-v1","scope":"s/\"1","policy":"ordinary"})"));
    const auto consent = CloudProcessingConsent::accepted(scopeA);
    EXPECT_EQ(CloudProcessingConsent::decode(consent.encoded()), consent);
}

TEST(CloudProcessingConsent, PolicyInForce)
{
    struct Row {
        const char *name;
        std::optional<QByteArray> stored;
        Policy policy;
    };
    // Spliced into the handwritten records, which are needed because accepted() writes the
    // ordinary policy and well-formed members only.
    const QByteArray a = scopeA.toLatin1();
    // The strict row lists its members in another order, so reading does not depend on the order
    // that writing keeps. A wrong case, an unknown policy, a missing or mistyped version, older
    // terms and a foreign scope each lead to unselected, not to a weaker policy.
    const Row rows[] = {
        { "NothingStored", std::nullopt, Policy::unselected },
        { "Accepted", CloudProcessingConsent::accepted(scopeA).encoded(), Policy::ordinary },
        { "StrictHonoured",
            R"({"policy":"strict","scope":")" + a + R"(","version":"2026-12-18-provider-terms-v1"})",
            Policy::strict },
        { "PolicyInOtherCase",
            R"({"version":"2026-12-18-provider-terms-v1","scope":")" + a + R"(","policy":"Strict"})",
            Policy::unselected },
        { "UnknownPolicy",
            R"({"version":"2026-12-18-provider-terms-v1","scope":")" + a + R"(","policy":"none"})",
            Policy::unselected },
        { "ExtraMembersIgnored",
            R"({"version":"2026-12-18-provider-terms-v1","scope":")" + a
                + R"(","policy":"ordinary","note":1})",
            Policy::ordinary },
        { "MissingVersion", R"({"scope":")" + a + R"(","policy":"ordinary"})", Policy::unselected },
        { "OlderTerms", R"({"version":"2025-01-01-terms","scope":")" + a + R"(","policy":"ordinary"})",
            Policy::unselected },
        { "OtherScope", CloudProcessingConsent::accepted(scopeB).encoded(), Policy::unselected },
        { "VersionOfWrongType", R"({"version":1,"scope":")" + a + R"(","policy":"ordinary"})",
            Policy::unselected },
        { "NotJson", "ordinary", Policy::unselected },
    };
    for (const Row &row : rows)
        EXPECT_EQ(CloudProcessingConsent::policyInForce(row.stored, scopeA), row.policy) << row.name;
}

TEST(CloudProcessingConsent, StoredUnderItsSettingsKey)
{
    QTemporaryDir dir;
    // The store gets a file of its own in a temporary directory, so the test starts with nothing
    // stored and leaves the shared settings alone.
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
    EXPECT_EQ(CloudProcessingConsent::storedPolicy(settings, scopeA), Policy::unselected);
    ASSERT_TRUE(CloudProcessingConsent::accepted(scopeA).store(settings));
    EXPECT_EQ(settings.data(QStringLiteral("cloudProcessingConsentV1")),
        CloudProcessingConsent::accepted(scopeA).encoded());
    EXPECT_EQ(CloudProcessingConsent::storedPolicy(settings, scopeA), Policy::ordinary);
    // Another scope (signed in, another backend) leaves the record but not its policy.
    EXPECT_EQ(CloudProcessingConsent::storedPolicy(settings, scopeB), Policy::unselected);
    // A value of another type under the key reads as nothing stored.
    settings.setString(QStringLiteral("cloudProcessingConsentV1"), QStringLiteral("ordinary"));
    EXPECT_EQ(CloudProcessingConsent::storedPolicy(settings, scopeA), Policy::unselected);
}

TEST(CloudProcessingPolicyState, RevisionMovesOnlyWithScopeOrPolicy)
{
    auto &state = CloudProcessingPolicyState::shared();
    // The shared state may hold values from an earlier test. A new scope makes the first update a
    // real change whatever they were.
    const QString scope = QUuid::createUuid().toString();
    state.update(scope, Policy::ordinary);
    const auto before = state.value();
    state.update(scope, Policy::ordinary);
    // The second update had the same scope and policy, so the revision stays and work begun under
    // it is not cancelled.
    EXPECT_TRUE(state.isCurrent(before));

    state.update(scope, Policy::strict);
    EXPECT_FALSE(state.isCurrent(before));
    const auto strict = state.value();
    // The policy stays strict here, so the changed scope alone has to move the revision.
    state.update(scope + u"x", Policy::strict);
    EXPECT_FALSE(state.isCurrent(strict));

    // Going back to the first values gives a new revision all the same.
    state.update(scope, Policy::ordinary);
    // A comparison of scope and policy would call the old snapshot current again, as both have
    // returned. The revision keeps work from before the switch from passing as current.
    EXPECT_FALSE(state.isCurrent(before));
    EXPECT_EQ(state.value().scope, before.scope);
}

TEST(CloudProcessingPolicyState, IsCurrentFromOtherThreads)
{
    auto &state = CloudProcessingPolicyState::shared();
    state.update(QUuid::createUuid().toString(), Policy::ordinary);
    const auto snapshot = state.value();
    // Both values are shared by the two threads without a lock, so they have to be atomic.
    std::atomic_bool updatesDone = false;
    std::atomic_int checks = 0;
    QThread *reader = QThread::create([&] {
        // Reads while the main thread replaces the snapshot, until it sees
        // the outcome of the last replacement.
        while (!(updatesDone && !state.isCurrent(snapshot)))
            ++checks;
    });
    reader->start();
    // Each number is a scope of its own, so each of the 2000 updates replaces the snapshot, and
    // the policy alternates as well.
    for (int i = 0; i < 2000; ++i)
        state.update(QString::number(i), i % 2 ? Policy::strict : Policy::ordinary);
    // Set after the last update, so a reader that sees it must also see that the snapshot is no
    // longer current, and its loop ends.
    updatesDone = true;
    // The wait is limited to 10 seconds and then returns false, so a reader that misses the change
    // is reported as a failed expectation.
    EXPECT_TRUE(reader->wait(10000));
    delete reader;
    EXPECT_FALSE(state.isCurrent(snapshot));
}

} // namespace
