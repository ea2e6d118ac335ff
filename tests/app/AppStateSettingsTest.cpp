/*
 * Checks how AppState takes its stored settings at construction and writes them back on
 * assignment. The parameterised rows write a raw settings file, build the store and then the state
 * from it, and compare the interpreter switch, voice, auto-delete period and speed. An entry that
 * is missing, mistyped or unknown gives the default instead of an error. The other tests use the
 * store or the setters directly and then look at the store, the player and the readings on disk.
 * Studio voices are a special case here, because they need a signed-in account.
 */
#include "AppStateFixture.h"
#include "model/AppConfig.h"

#include <QFile>

namespace oravel::test {
namespace {

// One settings file and the values the state must show after reading it. voice is a voice id.
struct SettingsCase {
    const char *name;
    QByteArray settingsFile; // the stored settings, as the file holds them
    bool interpreterOn;
    const char *voice;
    AutoDeletePolicy autoDelete;
    double speed;
};

void PrintTo(const SettingsCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateSettingsTest : public AppStateFixture, public testing::WithParamInterface<SettingsCase> { };

TEST_P(AppStateSettingsTest, ReadsEachKeyOnceWithItsDefault)
{
    const SettingsCase &row = GetParam();
    QFile file(dir.filePath(QStringLiteral("stored.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.settingsFile);
    // Closing flushes the bytes, so the store opened on the next line sees the whole file.
    file.close();
    // Replaces the fixture's store and has to come before makeState(), which reads the settings.
    settings = std::make_unique<SettingsStore>(file.fileName());
    makeState();

    EXPECT_EQ(state->interpreterOn(), row.interpreterOn);
    EXPECT_EQ(state->voice().id, QLatin1String(row.voice));
    EXPECT_EQ(state->autoDeletePolicy(), row.autoDelete);
    EXPECT_DOUBLE_EQ(state->player().speed(), row.speed);
    // Holds for the stored studio voice as well: at launch it gives way to the first voice without
    // asking for sign-in.
    EXPECT_FALSE(state->showAccountGate());
}

// Builds one stored entry: VALUE("speed", "double", "1.75") gives
// "speed":{"type":"double","value":1.75}. The value is pasted as raw JSON, so a string has to
// bring its own quotes. The arguments must be string literals, since the pieces are joined by
// literal concatenation.
#define VALUE(key, type, value) "\"" key "\":{\"type\":\"" type "\",\"value\":" value "}"

// The type tag counts: speed as integer 2 gives 2.0, but as string "2" it gives the default 1.0.
// Period names must match exactly, so "24h" means 24 hours while "24H" and "1d" fall back to seven
// days. 1e999 is too large for a double and leaves the defaults in place. A speed of 4 is kept as
// stored and not clamped.
INSTANTIATE_TEST_SUITE_P(Rows, AppStateSettingsTest,
    testing::Values(SettingsCase { "NothingStored", "{}", true, "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "EnhanceOff", "{" VALUE("interpreterOn", "bool", "false") "}", false, "glimra",
            AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "EnhanceAsStringIsAbsent", "{" VALUE("interpreterOn", "string", "\"false\"") "}", true,
            "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "CatalogVoice", "{" VALUE("voiceID", "string", "\"dorin\"") "}", true, "dorin",
            AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "UnknownVoiceIsTheFirst", "{" VALUE("voiceID", "string", "\"nobody\"") "}", true,
            "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "VoiceOfWrongType", "{" VALUE("voiceID", "integer", "3") "}", true, "glimra",
            AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "StudioVoiceSignedOut", "{" VALUE("voiceID", "string", "\"selka\"") "}", true,
            "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "Keep24Hours", "{" VALUE("autoDeletePolicy", "string", "\"24h\"") "}", true, "glimra",
            AutoDeletePolicy::hours24, 1.0 },
        SettingsCase { "UpperCase24HIsSevenDays", "{" VALUE("autoDeletePolicy", "string", "\"24H\"") "}",
            true, "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "OneDayIsSevenDays", "{" VALUE("autoDeletePolicy", "string", "\"1d\"") "}", true,
            "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "SpeedNumber", "{" VALUE("speed", "double", "1.75") "}", true, "glimra",
            AutoDeletePolicy::days7, 1.75 },
        SettingsCase { "SpeedInteger", "{" VALUE("speed", "integer", "2") "}", true, "glimra",
            AutoDeletePolicy::days7, 2.0 },
        SettingsCase { "SpeedString", "{" VALUE("speed", "string", "\"2\"") "}", true, "glimra",
            AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "UnreadableFileGivesDefaults", "{" VALUE("speed", "double", "1e999") "}", true,
            "glimra", AutoDeletePolicy::days7, 1.0 },
        SettingsCase { "SpeedKeptBeyondRange", "{" VALUE("speed", "double", "4") "}", true, "glimra",
            AutoDeletePolicy::days7, 4.0 }),
    [](const testing::TestParamInfo<SettingsCase> &info) { return std::string(info.param.name); });

TEST_F(AppStateSettingsTest, StudioVoiceAtLaunchLeavesTheStoredIdAlone)
{
    // The fallback to the first voice happens in memory only. Writing it back would lose the
    // user's studio voice just because they were signed out at launch.
    settings->setString(QStringLiteral("voiceID"), QStringLiteral("selka"));
    makeState();
    EXPECT_EQ(state->voice().id, QStringLiteral("glimra"));
    EXPECT_EQ(settings->string(QStringLiteral("voiceID")), QStringLiteral("selka"));
}

TEST_F(AppStateSettingsTest, StudioVoiceSignedOutIsHeldForSignIn)
{
    makeState();
    // The choice is held for sign-in, and the voice in use does not change. That voice, "glimra",
    // is what gets stored, not the one asked for.
    state->setVoice(AppConfig::voice(u"tavel"));
    EXPECT_EQ(state->heldReading().chosenVoice()->id, QStringLiteral("tavel"));
    EXPECT_EQ(state->voice().id, QStringLiteral("glimra"));
    EXPECT_EQ(settings->string(QStringLiteral("voiceID")), QStringLiteral("glimra"));
    EXPECT_EQ(state->player().voice().id, QStringLiteral("glimra"));
    EXPECT_TRUE(state->showAccountGate());
}

TEST_F(AppStateSettingsTest, EverySettingIsWrittenOnAssignment)
{
    makeState();
    // True is already the default, so this shows that a setter writes even when the value does not
    // change.
    state->setInterpreterOn(true);
    state->setVoice(AppConfig::voice(u"dorin"));
    EXPECT_EQ(settings->boolean(QStringLiteral("interpreterOn")), true);
    EXPECT_EQ(settings->string(QStringLiteral("voiceID")), QStringLiteral("dorin"));
    EXPECT_EQ(state->player().voice().id, QStringLiteral("dorin"));
}

TEST_F(AppStateSettingsTest, SameAutoDeletePeriodDeletesExpiredReadingsAgain)
{
    makeState();
    ListeningSession old = reading(readingID(1), 1);
    // Eight days is past the seven-day limit, so only this reading may go.
    old.lastPlayedAt = QDateTime::currentDateTimeUtc().addDays(-8);
    store.save(old);
    store.save(reading(readingID(2), 1));
    // Seven days is already the policy in force, yet assigning it has to run the deletion again.
    // Both readings were saved straight to the store after the state was built, so the check of
    // sessions() also shows that the list is refreshed.
    state->setAutoDeletePolicy(AutoDeletePolicy::days7);
    EXPECT_EQ(settings->string(QStringLiteral("autoDeletePolicy")), QStringLiteral("7d"));
    ASSERT_EQ(state->sessions().size(), 1);
    EXPECT_EQ(state->sessions().first().id, readingID(2));
    EXPECT_FALSE(folderExists(readingID(1)));
}

} // namespace
} // namespace oravel::test
