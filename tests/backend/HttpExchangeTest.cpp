/*
 * Runs HTTP exchanges against a scripted local server and checks how different endings reach the
 * caller. An exchange is read in two steps, head() for the status and then readAll() with a byte
 * limit, and either step can fail. A timeout or a broken connection is a TransportError, while a
 * cancelled token gives a separate kind of error. The last two constructor arguments are the
 * timeout and the token, and the tests set them so that only the intended one can end the
 * exchange.
 */
#include "backend/HttpExchange.h"

#include "BackendFixture.h"
#include "backend/NetworkSession.h"
#include "support/Async.h"
#include "support/ScriptedHttpServer.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::test;
using namespace std::chrono_literals;
using Response = ScriptedHttpServer::Response;

namespace {

// Only the path is replaced, so scheme, host and port stay those of the given server.
QNetworkRequest requestTo(const ScriptedHttpServer &server, const QString &path)
{
    QUrl url = server.baseUrl();
    url.setPath(path);
    return QNetworkRequest(url);
}

// Reads the head first and passes its error on unchanged, so a test sees one result whichever step
// failed. The exchange is held by reference and must outlive the task. The limit of 1 << 20 is
// 1,048,576 bytes, far above the bodies used with it.
QCoro::Task<BackendResult<Bytes>> bodyOf(HttpExchange &exchange)
{
    auto head = co_await exchange.head();
    if (!head)
        co_return std::unexpected(head.error());
    co_return co_await exchange.readAll(1 << 20);
}

class HttpExchangeTest : public NetworkTest { };

TEST_F(HttpExchangeTest, IdleTimeOutIsToldApartFromCancellation)
{
    ScriptedHttpServer server;
    Response stalled = Response::ndjson({ "{}" });
    // The reply starts but never finishes, so only the timeout or the token can end the read.
    stalled.end = Response::End::stall;
    server.setDefault("/stall", stalled);

    HttpExchange timedOut(
        sharedNetworkSession(), requestTo(server, QStringLiteral("/stall")), "GET", {}, 200ms, {});
    auto first = test::await(bodyOf(timedOut));
    ASSERT_FALSE(first);
    ASSERT_TRUE(std::holds_alternative<TransportError>(first.error()));
    EXPECT_TRUE(std::get<TransportError>(first.error()).timedOut());

    CancellationSource source;
    // The 10 s timeout lies far behind the cancellation at 100 ms, so the error can only come from
    // the token.
    HttpExchange cancelled(
        sharedNetworkSession(), requestTo(server, QStringLiteral("/stall")), "GET", {}, 10s, source.token());
    QTimer::singleShot(100ms, qApp, [&source] { source.cancel(); });
    auto second = test::await(bodyOf(cancelled));
    ASSERT_FALSE(second);
    EXPECT_TRUE(isCancellation(second.error()));
}

TEST_F(HttpExchangeTest, ErrorStatusKeepsItsBody)
{
    ScriptedHttpServer server;
    server.setDefault("/fail", Response::json(401, QByteArray(R"({"error":"account_required"})")));
    HttpExchange exchange(
        sharedNetworkSession(), requestTo(server, QStringLiteral("/fail")), "GET", {}, 10s, {});
    auto head = test::await(exchange.head());
    // An HTTP error status is not a failed exchange: the head arrives as usual and the body stays
    // readable for the caller to interpret.
    ASSERT_TRUE(head && *head);
    EXPECT_EQ((*head)->statusCode, 401);
    auto body = test::await(exchange.readAll(1 << 20));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->data, QByteArray(R"({"error":"account_required"})"));
}

TEST_F(HttpExchangeTest, CutOffBodyIsATransportError)
{
    ScriptedHttpServer server;
    Response cut = Response::json(200, QByteArray("{\"partial\":"));
    // The status is 200, yet the incomplete body must surface as an error and not as shorter data.
    cut.end = Response::End::cutOff;
    server.setDefault("/cut", cut);
    HttpExchange exchange(
        sharedNetworkSession(), requestTo(server, QStringLiteral("/cut")), "GET", {}, 10s, {});
    auto body = test::await(bodyOf(exchange));
    ASSERT_FALSE(body);
    EXPECT_TRUE(std::holds_alternative<TransportError>(body.error()));
}

TEST_F(HttpExchangeTest, BodyLimitIsExact)
{
    ScriptedHttpServer server;
    server.setDefault("/big", Response::withBody(200, "application/octet-stream", QByteArray(1000, 'x')));
    // The limit is inclusive: a body of 1000 bytes passes with a limit of 1000 and fails with 999.
    for (const auto &[limit, fits] : { std::pair { 1000, true }, std::pair { 999, false } }) {
        HttpExchange exchange(
            sharedNetworkSession(), requestTo(server, QStringLiteral("/big")), "GET", {}, 10s, {});
        ASSERT_TRUE(test::await(exchange.head()));
        auto body = test::await(exchange.readAll(limit));
        EXPECT_EQ(body.has_value(), fits) << limit;
    }
}

TEST_F(HttpExchangeTest, NoRedirectToAnotherOrigin)
{
    ScriptedHttpServer elsewhere;
    ScriptedHttpServer server;
    Response redirect = Response::json(302, QByteArray("{}"));
    // The second server listens on another port, which makes it another origin.
    redirect.headers.append({ "Location", elsewhere.baseUrl().toString().toUtf8() + "/steal" });
    server.setDefault("/go", redirect);
    QNetworkRequest request = requestTo(server, QStringLiteral("/go"));
    request.setRawHeader("Authorization", "Bearer secret");
    HttpExchange exchange(sharedNetworkSession(), request, "GET", {}, 10s, {});
    auto head = test::await(exchange.head());
    ASSERT_TRUE(head && *head);
    EXPECT_EQ((*head)->statusCode, 302);
    // Reading to the end lets the exchange finish first, so a redirect that was followed would
    // show up in the other server's requests.
    test::await(exchange.readAll(1 << 20));
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

} // namespace
