/*
 * Runs the image resolving of the app state against a scripted local server and checks what ends
 * up in a reading. A reading with three image slots is started, stored or held, then either
 * resolved as a whole or given single outcomes. The playing, held and stored copies are compared
 * with the cue text that an untouched image sentence still carries, and the server's request log
 * shows what was downloaded or described, and in which order. The work is asynchronous, so tests
 * wait on a condition and often call settle() before checking that nothing more happened.
 */
#include "AppStateFixture.h"
#include "backend/BackendFixture.h"
#include "import/ImagePlacement.h"
#include "model/AppConfig.h"
#include "model/ListeningSessionRules.h"
#include "model/TextPipeline.h"
#include "support/ImageBytes.h"
#include "support/TestTokens.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

namespace oravel::test {
namespace {

using ImagePipeline::ImageSlot;
using ImagePipeline::Resolution;

// The text of an image sentence until a result replaces it. Comparing a sentence with it tells
// whether its slot was written.
const QString cue = TextPipeline::uncaptionedImageText;

// A single flat colour leaves text recognition nothing to find, so such a picture can get its
// words only from the description request.
QByteArray pictureWithoutText()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 60));
    return encodedImage(image, "png");
}

// The delay holds back the head of the answer, which leaves a test time to look at or change the
// state while the request is still open.
Response described(const QString &text, std::chrono::milliseconds delay = {})
{
    Response response = Response::json(200, QJsonObject { { QStringLiteral("altText"), text } });
    response.headDelay = delay;
    return response;
}

// The central state over a scripted backend that also serves the page's images:
// "one.png" and "two.png" are pictures without text.
class AppStateImagesTest : public AppStateFixture {
protected:
    // The address goes into both the fixture's settings and the shared store, and the default
    // answers are set, before makeState() builds the state. Defaults serve repeated requests;
    // single tests put one-off answers ahead of them with enqueue().
    AppStateImagesTest()
    {
        const QString base = server.baseUrl().toString();
        settings->setString(QStringLiteral("backendBaseURL"), base);
        SettingsStore::shared().setString(QStringLiteral("backendBaseURL"), base);
        server.setDefault("/v1/capabilities", Response::json(200, capabilityRecord()));
        server.setDefault("/one.png", Response::withBody(200, "image/png", pictureWithoutText()));
        server.setDefault("/two.png", Response::withBody(200, "image/png", pictureWithoutText()));
        makeState();
        storeConsent();
    }
    // The shared store outlives this fixture, so the address is taken out again; otherwise a later
    // test would find the address of a server that is gone.
    ~AppStateImagesTest() override { SettingsStore::shared().remove(QStringLiteral("backendBaseURL")); }

    QString address(const char *path) const { return server.baseUrl().toString() + QLatin1String(path); }

    // Text, image-1 (remote), text, image-2 (a legible slide carried by the page), image-3 (remote), text;
    // or the same without the opening text, so that playback would begin on image-1.
    ListeningSession imageReading(bool startsWithImage = false)
    {
        // Leaving out the opening text makes the image-1 marker the first thing in the text, and
        // so the first sentence of the session.
        QString text = startsWithImage ? QString() : QStringLiteral("Opening words of the page.\n\n");
        text += TextPipeline::imageSlotMarker(QStringLiteral("image-1"), cue)
            + QStringLiteral("\n\nA sentence between the pictures.\n\n")
            + TextPipeline::imageSlotMarker(QStringLiteral("image-2"), cue) + QStringLiteral("\n\n")
            + TextPipeline::imageSlotMarker(QStringLiteral("image-3"), cue)
            + QStringLiteral("\n\nClosing words.");
        auto made = TextPipeline::makeSession(QStringLiteral("Page"), QStringLiteral("Web page"), text);
        EXPECT_TRUE(made);
        // An ASSERT cannot be used in a function that returns a value. A failed build is therefore
        // recorded by the expectation above, and the caller goes on with an empty session instead
        // of reading an empty optional.
        return made.value_or(ListeningSession {});
    }

    // The ids must match the markers in imageReading(), since a result finds its sentence by slot
    // id. Image-2 has bytes and no address, the other two an address and no bytes, so a download
    // of image-2 is impossible and the remote ones need one before anything can be done with them.
    QList<ImageSlot> images() const
    {
        const auto slot = [](const char *id, std::optional<QString> src, std::optional<QByteArray> bytes) {
            ImageSlot image;
            image.id = QLatin1String(id);
            image.source = ImagePipeline::Source::html;
            image.src = std::move(src);
            image.imageData = std::move(bytes);
            return image;
        };
        return { slot("image-1", address("/one.png"), std::nullopt),
            slot("image-2", std::nullopt, testDataBytes("import/slide.png")),
            slot("image-3", address("/two.png"), std::nullopt) };
    }

    // Returns a copy of the first sentence with this slot id, or nothing when the reading or the
    // slot is missing. Taking an optional reading lets the results of stored() and of the player
    // be passed straight in.
    static std::optional<Sentence> imageSentence(
        const std::optional<ListeningSession> &reading, const char *slotID)
    {
        if (!reading)
            return std::nullopt;
        for (const Sentence &sentence : reading->sentences) {
            if (sentence.slotID == QLatin1String(slotID))
                return sentence;
        }
        return std::nullopt;
    }

    // Loads the readings anew on each call, so the result shows what has been saved by then and
    // not what the state holds in memory.
    std::optional<ListeningSession> stored(const QString &id) const
    {
        for (const ListeningSession &reading : store.loadAll()) {
            if (reading.id == id)
                return reading;
        }
        return std::nullopt;
    }

    // Keeps the order of the slots, so a comparison with a list of ids also checks the order.
    static QStringList ids(const QList<ImageSlot> &slots)
    {
        QStringList list;
        for (const auto &slot : slots)
            list.append(slot.id);
        return list;
    }

    // Resolves the images of a stored reading, as the second run after a start image does.
    bool resolveStored(const ListeningSession &reading, const std::function<void()> &whileRunning = {})
    {
        // The run is given just the id of the reading, so the reading has to be in the store
        // before resolve() is called.
        store.save(reading);
        int completions = 0;
        state->images().resolve(reading.id, images(), [&completions] { ++completions; });
        if (whileRunning)
            whileRunning();
        // Gives up after 20 seconds and then returns false. Otherwise settle() lets late work run
        // before the count is checked, so a completion reported twice is noticed as well.
        const bool ended = QTest::qWaitFor([&] { return completions > 0; }, 20000);
        settle();
        EXPECT_LE(completions, 1);
        return ended;
    }

    // As a member it exists before the constructor body runs, which needs its base URL for the
    // settings.
    ScriptedHttpServer server;
};

// Covers the whole way of a reading that starts with text: playback begins first, then each slot
// is settled while it plays, and the playing and the stored copy must agree. The two queued
// descriptions differ, so a result written to the wrong slot would show.
TEST_F(AppStateImagesTest, ResultsAreWrittenIntoThePlayingReadingInOrderAndSaved)
{
    server.enqueue("/v1/interpret", described(QStringLiteral("A chart of sales")));
    server.enqueue("/v1/interpret", described(QStringLiteral("A map of the harbour")));
    bool playingBeforeTheFirstDescription = false;
    // The handler looks at the player at the moment the first description request arrives.
    // Checking after the run would not show whether playback had waited for the images.
    QObject::connect(
        &server, &ScriptedHttpServer::requestReceived, [&](const ScriptedHttpServer::Request &request) {
            if (request.path == "/v1/interpret" && server.requests("/v1/interpret").size() == 1)
                playingBeforeTheFirstDescription = state->player().session().has_value();
        });
    const ListeningSession reading = imageReading();
    // resetForNewReading() returns the request that this start belongs to. A later reset makes
    // that request stale, which StaleWorkChangesNothing relies on.
    state->beginCloudProcessing(reading, state->resetForNewReading(), images());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->images().openSlots().isEmpty(); }, 20000));
    settle();

    EXPECT_TRUE(playingBeforeTheFirstDescription);
    // A description gains a prefix and a full stop: "A chart of sales" becomes "Image: A chart of
    // sales." and is marked as generated. Text recognised on the slide is taken over line by line,
    // without prefix or mark.
    const struct {
        const char *slot;
        QString text;
        bool generated;
    } expected[] = {
        { "image-1", QStringLiteral("Image: A chart of sales."), true },
        { "image-2",
            QStringLiteral("Quarterly results at a glance\nRevenue grew twelve percent this year\n"
                           "Three new offices opened in spring\nCustomer support hours now extended"),
            false },
        { "image-3", QStringLiteral("Image: A map of the harbour."), true },
    };
    for (const auto &e : expected) {
        for (const auto &copy : { state->player().session(), stored(reading.id) }) {
            const auto sentence = imageSentence(copy, e.slot);
            ASSERT_TRUE(sentence) << e.slot;
            EXPECT_EQ(sentence->text, e.text) << e.slot;
            EXPECT_EQ(sentence->hasGeneratedImageDescription, e.generated) << e.slot;
            EXPECT_FALSE(sentence->spokenText) << e.slot;
            // The slots worked out from the reading must carry the new text too; a change to the
            // sentence alone would leave them with the old cue.
            const auto slots = effectiveSlots(*copy);
            const auto slot = std::ranges::find_if(
                slots, [&](const PlaybackSlot &s) { return s.id == QLatin1String(e.slot); });
            ASSERT_NE(slot, slots.end()) << e.slot;
            EXPECT_EQ(slot->text, e.text) << e.slot;
        }
    }
    // The slide was read on the device: two downloads and two descriptions, in the reading's order.
    QList<QByteArray> paths;
    // Availability checks are left out, as their number does not matter here; what counts is that
    // each download is followed by its own description before the next image is fetched.
    for (const auto &request : server.requests()) {
        if (request.path != "/v1/capabilities")
            paths.append(request.path);
    }
    EXPECT_EQ(paths, (QList<QByteArray> { "/one.png", "/v1/interpret", "/two.png", "/v1/interpret" }));
    EXPECT_FALSE(state->fallbackActive());
}

// Work that belongs to an earlier reading or account may still finish, but must not write its
// result. The change is made while the description is on its way, so the answer arrives after it
// has become outdated.
TEST_F(AppStateImagesTest, StaleWorkChangesNothing)
{
    // There are two ways to go stale: a reset replaces the reading request, while raising the
    // generation leaves the request as it is and marks a change of account.
    const struct {
        const char *name;
        std::function<void(AppState &)> change;
    } cases[] = {
        { "new reading", [](AppState &s) { s.resetForNewReading(); } },
        { "account change", [](AppState &s) { ++s.epoch().generation; } },
    };
    for (const auto &c : cases) {
        // The 200 ms keep the answer back until the handler below has changed the state.
        server.enqueue(
            "/v1/interpret", described(QStringLiteral("A chart of sales"), std::chrono::milliseconds(200)));
        ListeningSession reading = imageReading();
        // A new id for each round keeps stored() from finding the copy saved in the round before.
        reading.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const auto connection = QObject::connect(
            &server, &ScriptedHttpServer::requestReceived, [&](const ScriptedHttpServer::Request &request) {
                if (request.path == "/v1/interpret")
                    c.change(*state);
            });
        // A stale run still reports its completion once; a caller waiting for the end would
        // otherwise hang.
        EXPECT_TRUE(resolveStored(reading)) << c.name;
        // The handler refers to this round's case. Left connected, it would fire again in the next
        // round and apply the wrong change.
        QObject::disconnect(connection);
        const auto image = imageSentence(stored(reading.id), "image-1");
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->text, cue) << c.name;
        EXPECT_FALSE(image->hasGeneratedImageDescription) << c.name;
        // The second remote image was never fetched: the run ended at the stale check.
        EXPECT_TRUE(server.requests("/two.png").isEmpty()) << c.name;
        EXPECT_FALSE(state->fallbackActive()) << c.name;
    }
}

// A reading whose first sentence is an image must not start with the cue, so playback is held
// until that one image has its description. The remaining images do not delay it.
TEST_F(AppStateImagesTest, PlaybackBeginningOnAnImageWaitsForIt)
{
    // The queued answer goes to image-1, the default one to image-3. The 300 ms leave time to see
    // that the description has been requested while the player still has no session.
    server.enqueue(
        "/v1/interpret", described(QStringLiteral("A chart of sales"), std::chrono::milliseconds(300)));
    server.setDefault("/v1/interpret", described(QStringLiteral("A map of the harbour")));
    const ListeningSession reading = imageReading(true);
    state->beginCloudProcessing(reading, state->resetForNewReading(), images());
    // While the start waits for the image, the state already names the reading that is about to
    // play.
    EXPECT_EQ(state->startingSessionID(), reading.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests("/v1/interpret").isEmpty(); }, 20000));
    EXPECT_FALSE(state->player().session());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->player().session().has_value(); }, 20000));
    const auto first = imageSentence(state->player().session(), "image-1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QStringLiteral("Image: A chart of sales."));
    EXPECT_EQ(state->player().currentSentenceIndex(), 0);
    // The other images follow while it plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->images().openSlots().isEmpty(); }, 20000));
    EXPECT_EQ(imageSentence(state->player().session(), "image-3")->text,
        QStringLiteral("Image: A map of the harbour."));
}

// When the cloud cannot be used, the system voice takes over and the slots not yet settled are
// held with the reading for a later attempt. Recognition on the device goes on regardless, so
// image-2 gets its text in both cases.
TEST_F(AppStateImagesTest, OfflineOrABridgeableFailureSwitchesToTheSystemVoiceAndKeepsTheOpenSlots)
{
    // The field kept lists the held slots in reading order; fetched and descriptions are the
    // downloads and description requests of that round.
    const struct {
        const char *name;
        bool offline;
        QStringList kept;
        QList<QByteArray> fetched;
        qsizetype descriptions;
    } cases[] = {
        // Offline at the check: every slot is still open then, and nothing leaves the machine.
        { "offline", true,
            { QStringLiteral("image-1"), QStringLiteral("image-2"), QStringLiteral("image-3") }, {}, 0 },
        // The slide is settled on the device first; the failed description keeps the bytes fetched for
        // image-1.
        { "description fails", false, { QStringLiteral("image-1"), QStringLiteral("image-3") },
            { "/one.png" }, 1 },
    };
    // Set as the default and not queued, so that it does not run out however often a description
    // is requested.
    server.setDefault("/v1/interpret", Response::json(503, QByteArray(R"({"error":"unavailable"})")));
    for (const auto &c : cases) {
        // The fallback reached in one round must not carry over into the next, hence a new state.
        // The server and its log stay the same, so requests are counted from the position noted
        // here.
        makeState();
        const qsizetype before = server.requests().size();
        // In this field true means offline, as the cases of OfflineProbeAnswersAtOnce show.
        reachability->state = c.offline;
        const ListeningSession reading = imageReading();
        state->beginCloudProcessing(reading, state->resetForNewReading(), images());
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->fallbackActive(); }, 20000)) << c.name;
        // The fallback can become active before the slide has been read, so its text is awaited
        // separately.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto slide = imageSentence(stored(reading.id), "image-2");
                return slide && slide->text != cue;
            },
            20000))
            << c.name;
        settle();

        EXPECT_TRUE(state->serviceContinuityActive()) << c.name;
        EXPECT_FALSE(state->statusMessage()) << c.name;
        EXPECT_EQ(ids(state->heldReading().cloud.images), c.kept) << c.name;
        QList<QByteArray> fetched;
        qsizetype descriptions = 0;
        for (const auto &request : server.requests().mid(before)) {
            if (request.path.endsWith(".png"))
                fetched.append(request.path);
            // The comparison adds 1 for each description request and 0 for any other.
            descriptions += request.path == "/v1/interpret";
        }
        EXPECT_EQ(fetched, c.fetched) << c.name;
        EXPECT_EQ(descriptions, c.descriptions) << c.name;
        const auto first = std::ranges::find_if(state->heldReading().cloud.images,
            [](const ImageSlot &s) { return s.id == QLatin1String("image-1"); });
        ASSERT_NE(first, state->heldReading().cloud.images.end()) << c.name;
        // Bytes are expected exactly where the case fetched something: with "/one.png" in the list
        // the held image-1 must carry them, so a later attempt need not download it again; offline
        // the list is empty and the slot still has just its address.
        EXPECT_EQ(first->imageData.has_value(), !c.fetched.isEmpty()) << c.name;
        EXPECT_EQ(imageSentence(stored(reading.id), "image-1")->text, cue) << c.name;
    }
}

// With no cloud to ask, image-2 is still recognised because its bytes came with the page, whereas
// the two remote images keep their cue.
TEST_F(AppStateImagesTest, WithoutTheCloudImagesAreOnlyRecognised)
{
    const struct {
        const char *name;
        std::function<void(AppState &)> setUp;
        QList<QByteArray> requests;
    } cases[] = {
        // The availability check still runs; nothing is downloaded or described.
        { "enhance off", [](AppState &s) { s.setInterpreterOn(false); }, { "/v1/capabilities" } },
        // While the system voice reads, not even the check runs.
        { "system voice reading", [](AppState &s) { s.enterServiceContinuityFallback(); }, {} },
    };
    for (const auto &c : cases) {
        makeState();
        c.setUp(*state);
        // Noted after the setup, so the comparison below covers the requests from here on.
        const qsizetype before = server.requests().size();
        const ListeningSession reading = imageReading();
        ASSERT_TRUE(resolveStored(reading)) << c.name;
        const auto saved = stored(reading.id);
        EXPECT_NE(imageSentence(saved, "image-2")->text, cue) << c.name;
        EXPECT_EQ(imageSentence(saved, "image-1")->text, cue) << c.name;
        EXPECT_EQ(imageSentence(saved, "image-3")->text, cue) << c.name;
        QList<QByteArray> paths;
        for (const auto &request : server.requests().mid(before))
            paths.append(request.path);
        EXPECT_EQ(paths, c.requests) << c.name;
    }
}

// A result can arrive for a reading that waits behind the sign-in sheet. It must reach the held
// copy as well as the stored one, or the reading would play with the old cue after signing in, and
// it must not start playback.
TEST_F(AppStateImagesTest, AReadingHeldForSignInIsUpdatedAndStaysHeld)
{
    const ListeningSession reading = imageReading();
    store.save(reading);
    state->routeStartError(BackendError::of(BackendError::Kind::accountRequired), reading);
    ASSERT_EQ(state->heldReading().gate.reading, reading);
    // Hands over an outcome directly, without a run, so that the writing is tested on its own.
    state->images().apply(
        Resolution::cloudSummary(QStringLiteral("Image: A chart.")), reading.id, QStringLiteral("image-1"));
    for (const auto &copy : { state->heldReading().gate.reading, stored(reading.id) })
        EXPECT_EQ(imageSentence(copy, "image-1")->text, QStringLiteral("Image: A chart."));
    EXPECT_FALSE(state->player().session());
}

// Missing consent cannot be made up for by another voice, so the reading is held and the user is
// asked, and the fallback stays off. The run still reports its end.
TEST_F(AppStateImagesTest, AFailureTheSystemVoiceCannotBridgeHoldsTheReading)
{
    // Takes back the consent that the constructor stored.
    settings->remove(QStringLiteral("cloudProcessingConsentV1"));
    const ListeningSession reading = imageReading();
    ASSERT_TRUE(resolveStored(reading));
    EXPECT_EQ(
        state->statusMessage(), QStringLiteral("Review and accept the cloud processing terms to continue."));
    EXPECT_TRUE(state->showCloudProcessingConsent());
    ASSERT_TRUE(state->heldReading().cloud.reading);
    EXPECT_EQ(state->heldReading().cloud.reading->id, reading.id);
    EXPECT_FALSE(state->fallbackActive());
    // The task ended at the check: nothing was recognised.
    EXPECT_EQ(imageSentence(stored(reading.id), "image-2")->text, cue);
}

// A failure that needs the user holds the reading for the cloud and behind the sign-in sheet at once.
// Signing in again plays it: nothing offers a retry or says to sign in, and its images are resolved.
TEST_F(AppStateImagesTest, AReadingHeldForTheCloudAndTheSignInGoesOnOnceSignedIn)
{
    // Both tokens name the same user, so this is a return to the same account and not a change of
    // account.
    const QString token = tokenExpiringIn(3600, ",\"sub\":\"user_9\"");
    // With 5 seconds left the session has to be renewed before the cloud can be used, and the
    // answer queued below refuses that.
    signedInAs(tokenExpiringIn(5, ",\"sub\":\"user_9\""));
    useIdentityProvider(server);
    // The state from the constructor was built before this sign-in, so it is replaced, and consent
    // is stored again for the new one.
    makeState();
    storeConsent();
    // The session can no longer be renewed.
    server.enqueue("/user_management/authenticate", Response::json(400, QByteArray("{}")));
    server.setDefault("/v1/interpret", described(QStringLiteral("A picture")));
    const ListeningSession reading = imageReading();
    state->beginCloudProcessing(reading, state->resetForNewReading(), images());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->heldReading().cloudHolds(reading.id); }, 20000));
    // The hold for the cloud is awaited first; settling lets the rest of the failure handling
    // finish before the sign-in hold and the message are checked.
    settle();
    ASSERT_TRUE(state->heldReading().gateHolds(reading.id));
    EXPECT_TRUE(state->showAccountGate());
    EXPECT_TRUE(state->needsCloudRecovery());
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Your session expired. Please sign in again."));

    ASSERT_TRUE(signInThrough(server, token).has_value());
    ASSERT_TRUE(state->player().session());
    EXPECT_EQ(state->player().session()->id, reading.id);
    EXPECT_FALSE(state->needsCloudRecovery());
    // Signing in has to release the hold for the cloud too. If it stayed, the reading would be
    // playing and waiting for a retry at once.
    EXPECT_FALSE(state->heldReading().cloud.reading);
    EXPECT_FALSE(state->statusMessage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->images().openSlots().isEmpty(); }, 20000));
    settle();
    EXPECT_EQ(imageSentence(state->player().session(), "image-1")->text, QStringLiteral("Image: A picture."));
    EXPECT_NE(imageSentence(state->player().session(), "image-2")->text, cue);
}

// The probe never waits: it is answered before any event or clock tick,
// online when the network state is unknown (no backend reports one).
TEST_F(AppStateImagesTest, OfflineProbeAnswersAtOnce)
{
    const struct {
        const char *name;
        std::optional<bool> known;
        bool offline;
    } cases[] = {
        { "nothing known", std::nullopt, false },
        { "known offline", true, true },
        { "known online", false, false },
    };
    for (const auto &c : cases) {
        reachability->state = c.known;
        QCoro::Task<bool> probe = state->images().currentlyOffline();
        // No event loop has run since the call, so a task that is ready here has never suspended.
        ASSERT_TRUE(probe.isReady()) << c.name;
        EXPECT_EQ(test::await(std::move(probe)), c.offline) << c.name;
    }
}

// A sentence may change as long as nothing of it has been voiced. With the image at index 1,
// resuming at 1 with offset 0 still allows the write; resuming at 1 with 0.5 seconds, or at 2,
// does not. Existing audio forbids it as well, since the recording would no longer match the text,
// and so does a slot id shared by two image sentences, which leaves the target unclear.
TEST_F(AppStateImagesTest, DescriptionsReachOnlySentencesNotYetVoiced)
{
    const ListeningSession base = imageReading();
    // The index is looked up instead of fixed, so the cases hold however the opening text is split
    // into sentences.
    const auto position = std::ranges::find_if(base.sentences, [](const Sentence &s) {
        return s.slotID == QLatin1String("image-1");
    }) - base.sentences.begin();
    const struct {
        const char *name;
        std::function<void(ListeningSession &)> change;
        bool written;
    } cases[] = {
        { "ahead of the listener", [](ListeningSession &) {}, true },
        { "resumes on it at 0", [&](ListeningSession &r) { r.resumeSentenceIndex = position; }, true },
        { "resumes inside it",
            [&](ListeningSession &r) {
                r.resumeSentenceIndex = position;
                r.resumeOffsetSeconds = 0.5;
            },
            false },
        { "already passed", [&](ListeningSession &r) { r.resumeSentenceIndex = position + 1; }, false },
        { "has audio",
            [&](ListeningSession &r) {
                r.sentences[position].audioFileName = QStringLiteral("sentence-1.mp3");
            },
            false },
        { "two image sentences share the slot",
            [&](ListeningSession &r) {
                r.sentences[position + 1].slotID = QStringLiteral("image-1");
                r.sentences[position + 1].slotKind = SlotKind::imageAlt;
            },
            false },
    };
    for (const auto &c : cases) {
        ListeningSession reading = base;
        c.change(reading);
        const ListeningSession before = reading;
        const bool written = ReadingImages::writeDescription(
            reading, QStringLiteral("image-1"), QStringLiteral("Image: A chart."), true);
        EXPECT_EQ(written, c.written) << c.name;
        if (!written) {
            // A refused write must leave the whole reading equal to its earlier copy, not just the
            // one sentence.
            EXPECT_EQ(reading, before) << c.name;
            continue;
        }
        EXPECT_EQ(reading.sentences[position].text, QStringLiteral("Image: A chart.")) << c.name;
        EXPECT_EQ(reading.sentences[position].hasGeneratedImageDescription, true) << c.name;
    }
}

// A settled slot is no longer open and is not tried again. Recognised text settles it even when
// blank, but then there is nothing to write and the cue stays; the other three outcomes here leave
// the slot open.
TEST_F(AppStateImagesTest, OnlyTextOutcomesSettleASlot)
{
    const ListeningSession reading = imageReading();
    const struct {
        const char *name;
        Resolution outcome;
        bool settled;
    } cases[] = {
        { "skipped", Resolution::skippedCue(), false },
        { "retryable", Resolution::retryableCloudFailure(), false },
        { "alt text", Resolution::altText(QStringLiteral("Image: A cat.")), false },
        { "blank recognised text", Resolution::ocrText(QStringLiteral(" \n ")), true },
    };
    for (const auto &c : cases) {
        // Starting the reading opens its slots. The outcome is applied before any event is
        // processed, so no answer from the server can get in first.
        state->beginCloudProcessing(reading, state->resetForNewReading(), images());
        state->images().apply(c.outcome, reading.id, QStringLiteral("image-1"));
        EXPECT_EQ(ids(state->images().openSlots()).contains(QStringLiteral("image-1")), !c.settled) << c.name;
        EXPECT_EQ(imageSentence(stored(reading.id), "image-1")->text, cue) << c.name;
        // The work that started goes stale.
        state->resetForNewReading();
    }
    // Lets the abandoned work of all rounds run out before the fixture is taken down.
    settle();
}

} // namespace
} // namespace oravel::test
