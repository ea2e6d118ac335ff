// Enhance: batches of one segment, synthesis waiting on interpreted text,
// failures of a request, the fast path and stale results.
#include "PlayerFixture.h"
#include "model/ListeningSessionRules.h"
#include "support/Async.h"

#include <QCoroTask>

namespace oravel::test {
namespace {

// Each test loads a reading into the real player and plays the backend by hand. Requests stay
// pending unless a test sets interpretAtOnce, so it can look at the player between request, chunk
// and final answer.
class EnhanceFlow : public PlayerFixture {
protected:
    // Provider work that must run one at a time keeps the fast path shut, so the first slot waits
    // for its interpreted text. A test of the fast path has to set this to false before load().
    EnhanceFlow() { backend->mustSerialize = true; }

    // One slot per number. The letter x takes one byte in UTF-8, so the character count given here
    // is also the byte count that the batch limit measures.
    static ListeningSession readingOfLengths(const QList<int> &bytes)
    {
        QStringList texts;
        for (const int n : bytes)
            texts.append(QString(n, u'x'));
        return reading(texts);
    }
    // Hands one interpreted slot of a pending request to the player.
    void deliver(const FakePlaybackBackend::InterpretCall &call, const QString &slotID, const QString &spoken)
    {
        QList<BackendClient::InterpretedSlot> chunk;
        chunk.append({ slotID, spoken, false });
        lastChunk = await(call.onChunk(chunk));
        settle();
    }
    // The result of the lookup is dereferenced unchecked: a session must be loaded and the index
    // must belong to one of its slots.
    PlaybackSlot slot(qint64 index) const { return *oravel::slotContaining(*engine->session(), index); }

    PlaybackResult<void> lastChunk;
};

TEST_F(EnhanceFlow, FiveShortSlotsGoInBatchesOfThree)
{
    backend->interpretAtOnce = true;
    load(reading({ QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."), QStringLiteral("D."),
             QStringLiteral("E.") }),
        true);
    ASSERT_EQ(backend->interpretCalls.size(), 1);
    EXPECT_EQ(backend->interpretCalls.at(0).slotIDs,
        (QStringList { QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2") }));
    EXPECT_EQ(backend->interpretCalls.at(0).requestKey, QStringLiteral("R1"));
    // Three texts have arrived but just two slots are synthesised: the one to be played and the
    // one prefetched behind it. The third text is saved, as the next check shows, and waits there
    // for its turn.
    EXPECT_EQ(backend->synthesisedTexts(), (QStringList { QStringLiteral("E:A."), QStringLiteral("E:B.") }));
    EXPECT_EQ(store->lastSaved().sentences.at(2).spokenText, QStringLiteral("E:C."));
    for (int i = 0; i < 4; ++i)
        hear();
    // Slots are counted from one in the messages, so slot 4 is s3. The second request starts there
    // because s0 to s2 already have their text, and it ends with the reading, two slots long
    // instead of three.
    ASSERT_EQ(backend->interpretCalls.size(), 2) << "the prefetch of slot 4 asks for the rest of the segment";
    EXPECT_EQ(
        backend->interpretCalls.at(1).slotIDs, (QStringList { QStringLiteral("s3"), QStringLiteral("s4") }));
}

// The first slot is taken whatever its size; each later one must keep the sum at 1600 or less. So
// 2000 goes alone, 1000 + 500 fits but 200 more makes 1700, and 1000 + 600 just fits. In the last
// case 1000 + 700 is too much, and the walk stops there although the 5 bytes behind it would fit.
TEST_F(EnhanceFlow, BatchesStayWithin1600BytesAfterTheFirstSlot)
{
    struct Case {
        const char *name;
        QList<int> bytes;
        QStringList batch;
    } const cases[] = {
        { "a long first slot goes alone", { 2000, 10 }, { QStringLiteral("s0") } },
        { "the third slot would pass the limit", { 1000, 500, 200 },
            { QStringLiteral("s0"), QStringLiteral("s1") } },
        { "exactly 1600 bytes fit", { 1000, 600 }, { QStringLiteral("s0"), QStringLiteral("s1") } },
        { "the walk ends at the first slot that does not fit", { 1000, 700, 5 }, { QStringLiteral("s0") } },
    };
    for (const auto &c : cases) {
        // The backend outlives the cases, so without this first() below would still return the
        // request of the first case.
        backend->interpretCalls.clear();
        load(readingOfLengths(c.bytes), true);
        ASSERT_FALSE(backend->interpretCalls.isEmpty()) << c.name;
        EXPECT_EQ(backend->interpretCalls.first().slotIDs, c.batch) << c.name;
    }
}

// Slot s1 already has its text, s2 its audio, and s4 belongs to another segment. That leaves s0
// and s3: a batch may have gaps, since finished slots are stepped over, whereas a new segment ends
// it.
TEST_F(EnhanceFlow, CandidatesSkipDoneSlotsAndStopAtTheSegmentEnd)
{
    auto session = reading({ QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."),
        QStringLiteral("D."), QStringLiteral("E.") });
    session.sentences[1].spokenText = QStringLiteral("done");
    storeAudio(session, 2, 2);
    session.sentences[4].segmentIndex = 1;
    load(session, true);
    ASSERT_EQ(backend->interpretCalls.size(), 1);
    EXPECT_EQ(backend->interpretCalls.first().slotIDs,
        (QStringList { QStringLiteral("s0"), QStringLiteral("s3") }));
}

TEST_F(EnhanceFlow, SynthesisWaitsForTheSlotsInterpretedText)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B.") }), true);
    ASSERT_EQ(backend->interpretCalls.size(), 1);
    EXPECT_TRUE(engine->isBuffering());
    EXPECT_TRUE(backend->synthesisCalls.isEmpty());

    deliver(backend->interpretCalls.first(), QStringLiteral("s0"), QStringLiteral("Interpreted A."));
    // Just one text, because s1 is still without its interpretation and its prefetch has to wait
    // as well. The fake answers synthesis at once by default, so the audio is queued by the time
    // settle() returns.
    EXPECT_EQ(backend->synthesisedTexts(), QStringList { QStringLiteral("Interpreted A.") });
    EXPECT_EQ(store->lastSaved().sentences.at(0).spokenText, QStringLiteral("Interpreted A."));
    EXPECT_EQ(audio->queue.size(), 2u) << "the slot and the silence behind it";
}

// QCoro::connect starts each wait without blocking the test, so both are open at the same time.
// Waiting for the first with await() would leave no moment in which the second could join it.
TEST_F(EnhanceFlow, TwoWaitsForOneSlotGetTheSameText)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B.") }), true, false);
    std::optional<PlaybackResult<QString>> first;
    std::optional<PlaybackResult<QString>> second;
    QCoro::connect(engine->awaitInterpretation(slot(0)), engine.get(), [&](auto text) { first = text; });
    QCoro::connect(engine->awaitInterpretation(slot(0)), engine.get(), [&](auto text) { second = text; });
    ASSERT_EQ(backend->interpretCalls.size(), 1) << "the second wait joined the first request";
    deliver(backend->interpretCalls.first(), QStringLiteral("s0"), QStringLiteral("Same."));
    // Both must hold a value before they are dereferenced below; a waiter that was never resumed
    // would leave its optional empty.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, QStringLiteral("Same."));
    EXPECT_EQ(*second, QStringLiteral("Same."));
}

TEST_F(EnhanceFlow, TwoWaitsForOneSlotGetTheSameFailure)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B.") }), true, false);
    std::optional<PlaybackResult<QString>> first;
    std::optional<PlaybackResult<QString>> second;
    QCoro::connect(engine->awaitInterpretation(slot(0)), engine.get(), [&](auto text) { first = text; });
    QCoro::connect(engine->awaitInterpretation(slot(0)), engine.get(), [&](auto text) { second = text; });
    // The failure carries a string on purpose. If the player moved it into the first waiter's
    // result instead of copying it, the code would be missing from the second and the comparison
    // would show it.
    const PlaybackFailure down = InterpretationStreamFailure::server(QStringLiteral("provider_unavailable"));
    backend->interpretCalls.first().reply->answer(std::unexpected(down));
    settle();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, std::unexpected(down));
    EXPECT_EQ(*second, std::unexpected(down)) << "the second waiter got a moved-from failure";
}

// A broken stream costs only the slots that had no text yet. Of the three in this batch, s0 was
// delivered before the break, s1 is the one being prefetched, and s2 is asked for later by the
// test itself.
TEST_F(EnhanceFlow, StreamFailureAfterTheFirstSlotFailsTheRestOfTheBatch)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C.") }), true);
    // A copy, because a further request would append to interpretCalls and could move its items.
    // The reply is shared, so answering through the copy still reaches the waiting coroutine.
    const auto call = backend->interpretCalls.first();
    deliver(call, QStringLiteral("s0"), QStringLiteral("Interpreted A."));
    call.reply->answer(std::unexpected(PlaybackFailure(InterpretationStreamFailure::invalidStream())));
    settle();
    EXPECT_EQ(engine->session()->sentences.at(0).spokenText, QStringLiteral("Interpreted A."))
        << "slot 1 keeps its text";
    EXPECT_EQ(
        backend->synthesisedTexts(), (QStringList { QStringLiteral("Interpreted A."), QStringLiteral("B.") }))
        << "slot 2 goes on with its plain text, which the cached capability lets go to the cloud";
    // The plain text is stored as the spoken text too, which makes the slot a finished one that
    // later batches step over.
    EXPECT_EQ(engine->session()->sentences.at(1).spokenText, QStringLiteral("B."));

    // Nothing answers a new request here, so this wait can only end because the player has kept
    // the failure for s2.
    const auto third = await(engine->awaitInterpretation(slot(2)));
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error(), PlaybackFailure(InterpretationStreamFailure::invalidStream()))
        << "later waits see the same failure";
}

TEST_F(EnhanceFlow, FailedEnhanceWithoutCloudPermissionRetiresToTheSystemVoice)
{
    // With no cached answer the player can't tell whether plain text may go to the cloud. It
    // therefore sends nothing to synthesis and lets the system voice read the original sentence,
    // unlike the test above, where the cached value is false.
    backend->cachedMustSerialize = std::nullopt;
    load(reading({ QStringLiteral("A."), QStringLiteral("B.") }), true);
    backend->interpretCalls.first().reply->answer(std::unexpected(
        PlaybackFailure(InterpretationStreamFailure::server(QStringLiteral("provider_unavailable")))));
    settle();
    EXPECT_TRUE(engine->isFallbackActive());
    EXPECT_TRUE(backend->synthesisCalls.isEmpty());
    EXPECT_EQ(lastSpokenText(), QStringLiteral("A."));
}

// An HTTP 400 is handled differently from a provider that is down: playback stops with a message,
// and the slot isn't given its plain text as a substitute, so spokenText stays empty.
TEST_F(EnhanceFlow, EnhanceRefusalIsShown)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B.") }), true);
    backend->interpretCalls.first().reply->answer(
        std::unexpected(PlaybackFailure(BackendError::http(400, {}))));
    settle();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->errorMessage(), QStringLiteral("Server error (400). Please try again."));
    EXPECT_FALSE(engine->session()->sentences.at(0).spokenText);
}

// When provider work may overlap, a first slot of plain prose needn't wait. Its own text goes to
// synthesis and is stored as spoken text, while the Enhance request runs beside it and starts at
// s1.
TEST_F(EnhanceFlow, PlainFirstSlotTakesTheFastPath)
{
    backend->mustSerialize = false;
    load(reading(
             { QStringLiteral("The cat sat."), QStringLiteral("A dog ran."), QStringLiteral("It rained.") }),
        true);
    // value(0) gives an empty string when nothing was synthesised, so the check fails cleanly
    // where at(0) would stop the program.
    EXPECT_EQ(backend->synthesisedTexts().value(0), QStringLiteral("The cat sat."))
        << "read at once with its own text";
    EXPECT_EQ(engine->session()->sentences.at(0).spokenText, QStringLiteral("The cat sat."));
    ASSERT_EQ(backend->interpretCalls.size(), 1);
    EXPECT_EQ(backend->interpretCalls.first().slotIDs,
        (QStringList { QStringLiteral("s1"), QStringLiteral("s2") }));
}

// The sentences are those of the fast path, yet both true and an unknown capability keep it shut.
// Only a definite false opens it.
TEST_F(EnhanceFlow, SerialisedProviderWorkWaitsForEnhanceEvenForPlainProse)
{
    for (const std::optional<bool> serialise : { std::optional(true), std::optional<bool>() }) {
        backend->interpretCalls.clear();
        backend->mustSerialize = serialise;
        load(reading({ QStringLiteral("The cat sat."), QStringLiteral("A dog ran.") }), true);
        // synthesisCalls isn't cleared between the rounds, since it has to stay empty through
        // both.
        EXPECT_TRUE(backend->synthesisCalls.isEmpty());
        ASSERT_EQ(backend->interpretCalls.size(), 1);
        EXPECT_EQ(backend->interpretCalls.first().slotIDs.value(0), QStringLiteral("s0"));
    }
}

// The capability is asked before the first slot is sent. When that question itself fails, the
// player must not guess: neither the fast path nor an Enhance request may begin.
TEST_F(EnhanceFlow, FastPathCapabilityFailureStartsNothing)
{
    backend->mustSerialize = false;
    backend->capabilityFailure = BackendError::of(BackendError::Kind::cloudProcessingChoiceRequired);
    load(reading({ QStringLiteral("The cat sat."), QStringLiteral("A dog ran.") }), true);
    EXPECT_TRUE(backend->interpretCalls.isEmpty());
    EXPECT_EQ(gates.size(), 1) << "the consent choice stops playback";
}

TEST_F(EnhanceFlow, ChunksOfAnOutdatedRequestAreNotWritten)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B.") }), true);
    const auto call = backend->interpretCalls.first();
    // Same texts and same slot IDs, so s0 exists in both readings and only the reading's ID
    // differs. A handler that looked at the slot ID alone would write "Old." into R2.
    auto other = reading({ QStringLiteral("A."), QStringLiteral("B.") });
    other.id = QStringLiteral("R2");
    load(other, true, false);
    deliver(call, QStringLiteral("s0"), QStringLiteral("Old."));
    ASSERT_FALSE(lastChunk);
    // The handler reports the refusal to its caller, which lets the backend end a stream nobody
    // needs.
    EXPECT_EQ(lastChunk.error(), PlaybackFailure(Cancelled {}));
    EXPECT_FALSE(engine->session()->sentences.at(0).spokenText);
    EXPECT_TRUE(backend->synthesisCalls.isEmpty());
}

TEST_F(EnhanceFlow, ResolvedImageDescriptionSupersedesTheRunningResult)
{
    auto session = reading({ QStringLiteral("A."), QStringLiteral("[image]"), QStringLiteral("C.") });
    session.sentences[1].slotID = QStringLiteral("img");
    session.sentences[1].slotKind = SlotKind::imageAlt;
    load(session, true);
    const auto call = backend->interpretCalls.first();
    // The image has to be part of the running request, or the late chunk below would prove
    // nothing.
    ASSERT_EQ(call.slotIDs.value(1), QStringLiteral("img"));
    // The new description replaces the slot's text while the request made from the old one is
    // still running. From here on, that request's result for img no longer matches the slot,
    // whereas its result for s0 is still good.
    EXPECT_EQ(engine->applyImageDescription(
                  QStringLiteral("R1"), QStringLiteral("img"), QStringLiteral("A chart."), true),
        std::optional(true));
    deliver(call, QStringLiteral("s0"), QStringLiteral("Interpreted A."));
    deliver(call, QStringLiteral("img"), QStringLiteral("Old picture."));
    EXPECT_FALSE(engine->session()->sentences.at(1).spokenText)
        << "the text for the old description was dropped";
    EXPECT_EQ(engine->session()->sentences.at(1).text, QStringLiteral("A chart."));
    // The three results differ: true when the description was taken, nullopt when the reading
    // isn't the loaded one, and false when the slot can no longer change.
    EXPECT_EQ(engine->applyImageDescription(
                  QStringLiteral("other"), QStringLiteral("img"), QStringLiteral("x"), true),
        std::nullopt);
    EXPECT_EQ(
        engine->applyImageDescription(QStringLiteral("R1"), QStringLiteral("img"), QStringLiteral("x"), true),
        std::optional(false))
        << "its audio is being fetched";
}

} // namespace
} // namespace oravel::test
