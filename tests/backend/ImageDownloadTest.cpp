/*
 * Checks that an image download yields bytes only for a good reply and an empty optional
 * otherwise. A scripted server supplies the bodies, error statuses, redirects and oversized
 * replies, and a helper turns the event loop until the fetch ends or time runs out. Oversized
 * replies stall at the end, so a client that waited for the whole body would not get its answer
 * from the server. A watch around each fetch in the table then checks how its network replies were
 * ended.
 */
#include "backend/ImageDownload.h"

#include "backend/NetworkSession.h"
#include "support/Async.h"
#include "support/ReplyDestructionWatch.h"
#include "support/ScriptedHttpServer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using Response = ScriptedHttpServer::Response;

// The location is sent exactly as given, so a case can point it at any scheme or host.
Response redirectTo(const QByteArray &location)
{
    Response response;
    response.status = 302;
    response.headers.append(std::pair<QByteArray, QByteArray>("Location", location));
    return response;
}

// The body in 1 MiB steps, then a stall: only a client that stops reading at the cap returns.
Response streamedBeyondTheCap()
{
    Response response;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "image/png"));
    // A chunked body declares no length, so the cap can only be noticed while reading.
    response.chunked = true;
    const QByteArray mebibyte(1 << 20, 'x');
    // The <= adds the step that crosses the cap. With a cap of 3 MiB, steps would start at 0, 1, 2
    // and 3 MiB and make 4 MiB in all.
    for (qint64 sent = 0; sent <= ImageDownload::maximumBytes; sent += mebibyte.size())
        response.body.append(ScriptedHttpServer::Step { mebibyte, {} });
    response.end = Response::End::stall;
    return response;
}

// The coroutine writes to locals through references, so the lambda and its task are kept in named
// variables until the wait is over. A fetch that hangs also returns an empty optional, which many
// cases expect, so the check on the wait is what tells a hang from a refusal.
std::optional<QByteArray> fetchWithin(const QString &src, int milliseconds = 10000)
{
    bool done = false;
    std::optional<QByteArray> bytes;
    auto run = [&]() -> QCoro::Task<> {
        bytes = co_await ImageDownload::fetch(sharedNetworkSession(), src);
        done = true;
    };
    auto task = run();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, milliseconds)) << src.toStdString();
    return bytes;
}

} // namespace

TEST(ImageDownload, givesTheBodyOnlyForAGoodReplyWithinTheRules)
{
    ScriptedHttpServer server;
    const QByteArray image = QByteArrayLiteral("\x89PNG pretend image bytes");
    const QByteArray base = server.baseUrl().toString().toUtf8();
    // Another port is another origin; it would answer if the redirect were followed.
    ScriptedHttpServer otherOrigin;
    otherOrigin.setDefault("/image.png", Response::withBody(200, "image/png", image));
    server.setDefault("/image.png", Response::withBody(200, "image/png", image));
    server.setDefault("/missing.png", Response::withBody(404, "text/html", "<p>gone</p>"));
    server.setDefault("/empty.png", Response::withBody(200, "image/png", QByteArray()));
    server.setDefault("/huge.png", streamedBeyondTheCap());
    server.setDefault("/same-origin", redirectTo(base + "/image.png"));
    server.setDefault("/other-scheme", redirectTo("ftp://127.0.0.1/image.png"));
    server.setDefault("/file-scheme", redirectTo("file:///etc/hostname"));
    server.setDefault("/other-host", redirectTo(otherOrigin.baseUrl().toString().toUtf8() + "/image.png"));
    {
        Response declared = Response::withBody(200, "image/png", QByteArray(16, 'x'));
        // Declares one byte more than the cap but sends only 16 bytes and stalls. The refusal has
        // to come from the header, as the body itself never grows too large.
        declared.headers.append(std::pair<QByteArray, QByteArray>(
            "Content-Length", QByteArray::number(ImageDownload::maximumBytes + 1)));
        declared.end = Response::End::stall;
        server.setDefault("/declared-huge.png", declared);
    }

    // An empty body counts as no image even with status 200. Of the redirects, only the one within
    // the same origin leads to the bytes.
    const struct {
        const char *src;
        std::optional<QByteArray> expected;
    } cases[] = {
        { "/image.png", image },
        { "/missing.png", std::nullopt },
        { "/empty.png", std::nullopt },
        { "/huge.png", std::nullopt },
        { "/same-origin", image },
        { "/other-scheme", std::nullopt },
        { "/file-scheme", std::nullopt },
        { "/other-host", std::nullopt },
        { "/declared-huge.png", std::nullopt },
    };
    for (const auto &c : cases) {
        const QString src = QString::fromUtf8(base + c.src);
        // Created before the fetch so that it covers the replies the fetch makes, and anew for
        // each case.
        const ReplyDestructionWatch watch;
        EXPECT_EQ(fetchWithin(src), c.expected) << c.src;
        // Refused or not.
        SCOPED_TRACE(c.src);
        expectRepliesEndedFromTheEventLoop(watch);
    }
}

TEST(ImageDownload, readsNothingButWebAddresses)
{
    // Local and relative paths, inline data, another scheme, a web scheme without a host and plain
    // text are all refused. The answer is the same empty optional as for a failed download.
    const char *sources[] = { "file:///etc/hostname", "/etc/hostname", "../secret.png",
        "data:image/png;base64,AAAA", "ftp://127.0.0.1/image.png", "http://", "not a url at all" };
    for (const char *src : sources)
        EXPECT_EQ(fetchWithin(QString::fromUtf8(src)), std::nullopt) << src;
}

} // namespace oravel::test
