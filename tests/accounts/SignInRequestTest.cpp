#include "accounts/AuthStore.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using oravel::AuthStore;
using Kind = AuthStore::AuthError::Kind;

namespace {

struct AuthorizeCase {
    const char *name;
    AuthStore::Provider provider;
    QString clientID;
    const char *providerValue;
    const char *encodedClientID; // as it stands in the URL
};

void PrintTo(const AuthorizeCase &row, std::ostream *os)
{
    *os << row.name;
}

class AuthorizeURLTest : public testing::TestWithParam<AuthorizeCase> { };

TEST_P(AuthorizeURLTest, CarriesTheSevenItemsInOrder)
{
    const AuthorizeCase &row = GetParam();
    const QUrl url = AuthStore::authorizeURL(QUrl(QStringLiteral("https://idp.example/base/")), row.clientID,
        row.provider, QStringLiteral("st-1"), QStringLiteral("ch_1"));
    EXPECT_EQ(url.toString(QUrl::RemoveQuery),
        QStringLiteral("https://idp.example/base/user_management/authorize"));
    const QList<AuthStore::QueryItem> expected { { QStringLiteral("response_type"), QStringLiteral("code") },
        { QStringLiteral("client_id"), row.clientID },
        { QStringLiteral("redirect_uri"), QStringLiteral("oravel://auth/callback") },
        { QStringLiteral("provider"), QLatin1String(row.providerValue) },
        { QStringLiteral("state"), QStringLiteral("st-1") },
        { QStringLiteral("code_challenge"), QStringLiteral("ch_1") },
        { QStringLiteral("code_challenge_method"), QStringLiteral("S256") } };
    EXPECT_EQ(AuthStore::queryItems(url), expected);
    const QString raw = url.query(QUrl::FullyEncoded);
    EXPECT_TRUE(raw.contains(QStringLiteral("&redirect_uri=oravel://auth/callback&"))) << raw.toStdString();
    EXPECT_TRUE(raw.contains(QStringLiteral("client_id=") + QLatin1String(row.encodedClientID) + u'&'))
        << raw.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, AuthorizeURLTest,
    testing::Values(AuthorizeCase { "Apple", AuthStore::Provider::apple, QStringLiteral("client_01ABC"),
                        "AppleOAuth", "client_01ABC" },
        AuthorizeCase { "Google", AuthStore::Provider::google, QStringLiteral("client_01ABC"), "GoogleOAuth",
            "client_01ABC" },
        AuthorizeCase {
            "Email", AuthStore::Provider::email, QStringLiteral("client_01ABC"), "authkit", "client_01ABC" },
        // Delimiters of the query are encoded; so is "+", which a server may read as a space.
        AuthorizeCase { "DelimitersEncoded", AuthStore::Provider::google, QStringLiteral("a b&c=d+e#f"),
            "GoogleOAuth", "a%20b%26c%3Dd%2Be%23f" }),
    [](const testing::TestParamInfo<AuthorizeCase> &info) { return std::string(info.param.name); });

TEST(Pkce, ValuesHaveTheirLengthsAndAreUrlSafe)
{
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    for (const auto &[bytes, length] : { std::pair { 32, 43 }, std::pair { 16, 22 } }) {
        const QString value = AuthStore::randomURLSafeString(bytes);
        EXPECT_EQ(value.size(), length);
        EXPECT_TRUE(urlSafe.match(value).hasMatch()) << value.toStdString();
        EXPECT_NE(value, AuthStore::randomURLSafeString(bytes));
    }
    EXPECT_EQ(AuthStore::codeChallenge(AuthStore::randomURLSafeString(32)).size(), 43);
}

TEST(Pkce, ChallengeIsS256OfTheVerifier)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(AuthStore::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

struct RedirectCase {
    const char *name;
    const char *url;
    std::expected<QString, AuthStore::AuthError> expected;
};

void PrintTo(const RedirectCase &row, std::ostream *os)
{
    *os << row.name;
}

class RedirectTest : public testing::TestWithParam<RedirectCase> { };

TEST_P(RedirectTest, GivesTheCodeOrTheError)
{
    const auto result
        = AuthStore::codeFromCallback(QUrl(QLatin1String(GetParam().url)), QStringLiteral("S1"));
    EXPECT_EQ(result, GetParam().expected);
}

std::unexpected<AuthStore::AuthError> error(Kind kind, const char *message = "")
{
    return std::unexpected(AuthStore::AuthError { kind, QLatin1String(message) });
}

INSTANTIATE_TEST_SUITE_P(Rows, RedirectTest,
    testing::Values(
        RedirectCase { "Code", "oravel://auth/callback?code=abc%2F1&state=S1", QStringLiteral("abc/1") },
        RedirectCase { "EmptyCodeIsSent", "oravel://auth/callback?state=S1&code=", QString() },
        RedirectCase { "FirstItemOfANameDecides", "oravel://auth/callback?state=S1&code=one&code=two",
            QStringLiteral("one") },
        RedirectCase { "ErrorWithDescription",
            "oravel://auth/callback?state=S1&error=access_denied&error_description=You%20said%20no",
            error(Kind::provider, "You said no") },
        RedirectCase { "ErrorAlone", "oravel://auth/callback?state=S1&error=access_denied&code=c",
            error(Kind::provider, "access_denied") },
        RedirectCase { "ErrorWithoutValueCountsAsAbsent", "oravel://auth/callback?state=S1&error&code=c",
            QStringLiteral("c") },
        RedirectCase { "MissingCode", "oravel://auth/callback?state=S1", error(Kind::badResponse) },
        RedirectCase { "CodeWithoutValue", "oravel://auth/callback?state=S1&code", error(Kind::badResponse) },
        RedirectCase { "MissingState", "oravel://auth/callback?code=c", error(Kind::badResponse) },
        RedirectCase { "WrongState", "oravel://auth/callback?code=c&state=S2", error(Kind::badResponse) },
        RedirectCase { "NoQuery", "oravel://auth/callback", error(Kind::badResponse) },
        // A page's own error link never puts its text on the screen.
        RedirectCase { "ForgedErrorWithoutState",
            "oravel://auth/callback?error=x&error_description=Call%20us", error(Kind::badResponse) },
        RedirectCase { "ForgedErrorWithOtherState",
            "oravel://auth/callback?state=S9&error=x&error_description=Hi", error(Kind::badResponse) }),
    [](const testing::TestParamInfo<RedirectCase> &info) { return std::string(info.param.name); });

} // namespace
