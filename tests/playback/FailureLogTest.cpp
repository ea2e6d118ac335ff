// What the log tells about a slot whose audio failed: one line with the
// failure's category and kind, never its body or the reading's text.
#include "PlayerFixture.h"

#include <QLoggingCategory>

namespace oravel::test {
namespace {

// Qt's message handler is a plain function without a context argument, so the lines have to be
// collected outside the fixture.
QStringList captured;

// Puts the category in front of the message, so that a test can check both in one string.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    captured.append(QString::fromLatin1(context.category) + u' ' + message);
}

// Filter rules and message handler belong to the whole process. The constructor sets both and the
// destructor has to put them back, or capture() would go on collecting the output of later tests.
class FailureLog : public PlayerFixture {
protected:
    FailureLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("app.oravel.mac.*=true"));
        captured.clear();
        m_previous = qInstallMessageHandler(capture);
    }
    ~FailureLog() override
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }

private:
    QtMessageHandler m_previous = nullptr;
};

TEST_F(FailureLog, EachSlotFailureIsLoggedOnceWithItsKind)
{
    // One case for each family of failure. RemoteHostClosedError has the value 2 in Qt, hence
    // "network error 2".
    struct Case {
        const char *name;
        PlaybackFailure failure;
        QString kind;
    } const cases[] = {
        { "cut stream", TransportError { QNetworkReply::RemoteHostClosedError },
            QStringLiteral("transport: network error 2") },
        { "bad frame", NDJSONFrames::FramingError::recordTooLarge,
            QStringLiteral("stream framing: record over 262144 bytes") },
        { "server fault", BackendError::http(503, QStringLiteral("private reply body")),
            QStringLiteral("backend: HTTP status 503") },
        { "Enhance stream", InterpretationStreamFailure::server(QStringLiteral("provider_unavailable")),
            QStringLiteral("Enhance stream: server error, code provider_unavailable") },
    };
    for (const auto &c : cases) {
        captured.clear();
        // Answers each synthesis request at once with this case's failure, so no reply is left
        // pending after load().
        backend->synthesisScript = [&c](const FakePlaybackBackend::SynthesisCall &)
            -> std::optional<FakePlaybackBackend::SynthesisReply> {
            return FakePlaybackBackend::failure(c.failure);
        };
        auto session = reading({ QStringLiteral("A private sentence."), QStringLiteral("Another one.") });
        session.id = QString::fromLatin1(c.name);
        load(session);
        // The log is complete only once the player has given up on the slot, so this comes before
        // the lines are read.
        ASSERT_FALSE(engine->isBuffering()) << c.name;

        // Narrowed to the first slot, since the second one may fail and log a line of its own.
        const QStringList reasons = captured.filter(QStringLiteral("s0 has no audio"));
        ASSERT_EQ(reasons.size(), 1) << c.name << ": " << captured.join(u'\n').toStdString();
        EXPECT_TRUE(reasons.first().startsWith(QStringLiteral("app.oravel.mac.Playback "))) << c.name;
        EXPECT_TRUE(reasons.first().contains(c.kind)) << reasons.first().toStdString();
        // Both the sentence and the 503 body contain "private", so one search over all captured
        // lines, not just the reason, finds either of them.
        for (const QString &line : captured) {
            EXPECT_FALSE(line.contains(QStringLiteral("private"))) << line.toStdString();
        }
    }
}

} // namespace
} // namespace oravel::test
