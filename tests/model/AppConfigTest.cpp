#include "model/AppConfig.h"

#include "platform/settings/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct AddressCase {
    const char *name;
    std::optional<QString> stored; // none: nothing stored
    std::optional<BackendAddressError> refusal; // none: accepted

    friend void PrintTo(const AddressCase &row, std::ostream *out) { *out << row.name; }
};

class BackendAddress : public testing::TestWithParam<AddressCase> {
protected:
    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(u"settings.json"_s) };
};

} // namespace

TEST_P(BackendAddress, StoredAddressIsUsedOnlyWhenSafe)
{
    const AddressCase &row = GetParam();
    if (row.stored)
        settings.setString(u"backendBaseURL"_s, *row.stored);
    const QUrl expected = row.refusal ? QUrl(u"https://api.oravel.app"_s) : QUrl(*row.stored);
    EXPECT_EQ(AppConfig::backendBaseURL(settings), expected);
    if (row.stored) {
        const auto checked = AppConfig::checkBackendAddress(*row.stored);
        EXPECT_EQ(checked ? std::nullopt : std::optional(checked.error()), row.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(AppConfig, BackendAddress,
    testing::Values(AddressCase { "nothingStored", std::nullopt, BackendAddressError::notAnAddress },
        AddressCase { "empty", u""_s, BackendAddressError::notAnAddress },
        AddressCase { "https", u"https://staging.example.com/base"_s, std::nullopt },
        AddressCase { "httpsWithPort", u"https://10.0.0.5:8443"_s, std::nullopt },
        AddressCase { "httpRemote", u"http://example.com"_s, BackendAddressError::notSecure },
        AddressCase { "httpLoopback", u"http://127.0.0.1:8080"_s, std::nullopt },
        AddressCase { "httpLoopbackRange", u"http://127.8.9.10"_s, std::nullopt },
        AddressCase { "httpIPv6Loopback", u"http://[::1]:9000"_s, std::nullopt },
        AddressCase { "httpLocalhost", u"http://localhost:3000"_s, std::nullopt },
        AddressCase {
            "httpLookalikeHost", u"http://localhost.example.com"_s, BackendAddressError::notSecure },
        AddressCase { "httpsWithoutHost", u"https:///v1"_s, BackendAddressError::notAnAddress },
        AddressCase { "relative", u"api.example.com/v1"_s, BackendAddressError::notAnAddress },
        AddressCase { "otherScheme", u"ftp://example.com"_s, BackendAddressError::notSecure },
        AddressCase { "unparsable", u"https://exa mple.com"_s, BackendAddressError::notAnAddress },
        AddressCase {
            "userAndPassword", u"https://user:secret@api.example.com"_s, BackendAddressError::notAnAddress },
        AddressCase { "userOnly", u"https://user@api.example.com"_s, BackendAddressError::notAnAddress },
        AddressCase { "emptyUserInfo", u"https://@api.example.com"_s, BackendAddressError::notAnAddress },
        AddressCase { "loopbackWithPassword", u"http://user:secret@127.0.0.1:8080"_s,
            BackendAddressError::notAnAddress },
        AddressCase {
            "query", u"https://api.example.com/base?key=secret"_s, BackendAddressError::notAnAddress },
        AddressCase { "emptyQuery", u"https://api.example.com/?"_s, BackendAddressError::notAnAddress },
        AddressCase { "fragment", u"https://api.example.com/#part"_s, BackendAddressError::notAnAddress },
        AddressCase { "emptyFragment", u"https://api.example.com/#"_s, BackendAddressError::notAnAddress }),
    [](const testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

TEST(AppConfig, ChangedAddressTakesEffectAtOnce)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(u"settings.json"_s));
    settings.setString(u"backendBaseURL"_s, u"https://one.example.com"_s);
    EXPECT_EQ(AppConfig::backendBaseURL(settings).host(), u"one.example.com"_s);
    settings.setString(u"backendBaseURL"_s, u"https://two.example.com"_s);
    EXPECT_EQ(AppConfig::backendBaseURL(settings).host(), u"two.example.com"_s);
}

TEST(AppConfig, CatalogHoldsFourVoicesInOrder)
{
    QStringList ids;
    for (const Voice &voice : AppConfig::voices()) {
        ids << voice.id;
        if (voice.provider == u"elevenlabs"_s) {
            EXPECT_EQ(voice.providerVoiceID.size(), 20);
            EXPECT_TRUE(std::ranges::all_of(voice.providerVoiceID,
                [](QChar c) { return c.isDigit() || (c.unicode() < 128 && c.isLetter()); }));
        }
    }
    EXPECT_EQ(ids, (QStringList { u"glimra"_s, u"dorin"_s, u"selka"_s, u"tavel"_s }));
    EXPECT_EQ(AppConfig::defaultVoice().id, u"glimra"_s);
}

TEST(AppConfig, LookupIsExactWithDefaultFallback)
{
    EXPECT_EQ(AppConfig::voice(u"tavel"), AppConfig::voices().at(3));
    EXPECT_EQ(AppConfig::voice(u"Glimra"), AppConfig::defaultVoice());
    EXPECT_EQ(AppConfig::voice(u"Tavel"), AppConfig::defaultVoice());
    EXPECT_EQ(AppConfig::voice(u""), AppConfig::defaultVoice());
}

TEST(Voice, EqualityCoversEveryField)
{
    Voice renamed = AppConfig::defaultVoice();
    renamed.displayName = u"Other"_s;
    EXPECT_NE(renamed, AppConfig::defaultVoice());
    EXPECT_EQ(fromJson<Voice>(toJson(renamed)), renamed);
}
