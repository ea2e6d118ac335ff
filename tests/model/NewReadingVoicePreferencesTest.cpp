/*
 * Exercises loading and saving of the voice choice for new readings against a real settings file
 * in a temporary directory. Loading replaces an unrecognised mode with lastSelected and an unknown
 * voice id with the start voice, while saving writes its input unchecked, so bad values are caught
 * on the way in.
 */
#include "model/NewReadingVoicePreferences.h"

#include "model/AppConfig.h"
#include "platform/settings/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

class NewReadingVoicePreferencesTest : public testing::Test {
protected:
    // Must stay above settings: members are built in this order and the store's path comes from
    // dir. Destruction runs in reverse, so the store goes before its directory is deleted.
    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(u"settings.json"_s) };
    const Voice &start = AppConfig::voice(u"dorin");
};

TEST_F(NewReadingVoicePreferencesTest, NothingStored)
{
    EXPECT_EQ(NewReadingVoicePreferences::load(settings, start),
        (NewReadingVoicePreferences { NewReadingVoiceMode::lastSelected, u"dorin"_s }));
}

TEST_F(NewReadingVoicePreferencesTest, ForeignValuesFallBack)
{
    struct Case {
        const char16_t *mode;
        const char16_t *id;
        NewReadingVoiceMode expectedMode;
        const char16_t *expectedID;
    };
    // Matching is case-sensitive, so "Default" falls back where "default" is accepted. In the
    // third row the id "nova" is replaced by "dorin" although its mode is valid.
    for (const Case &c : { Case { u"Default", u"Selka", NewReadingVoiceMode::lastSelected, u"dorin" },
             Case { u"default", u"selka", NewReadingVoiceMode::defaultVoice, u"selka" },
             Case { u"last", u"nova", NewReadingVoiceMode::lastSelected, u"dorin" },
             Case { u"", u"", NewReadingVoiceMode::lastSelected, u"dorin" } }) {
        settings.setString(u"newReadingVoiceMode"_s, QString::fromUtf16(c.mode));
        settings.setString(u"newReadingDefaultVoiceID"_s, QString::fromUtf16(c.id));
        const auto loaded = NewReadingVoicePreferences::load(settings, start);
        EXPECT_EQ(loaded.mode, c.expectedMode) << QString::fromUtf16(c.mode).toStdString();
        EXPECT_EQ(loaded.defaultVoiceID, QString::fromUtf16(c.expectedID));
    }
    settings.setBoolean(u"newReadingVoiceMode"_s, true);
    EXPECT_EQ(NewReadingVoicePreferences::load(settings, start).mode, NewReadingVoiceMode::lastSelected);
}

TEST_F(NewReadingVoicePreferencesTest, SaveThenLoad)
{
    const NewReadingVoicePreferences tavel { NewReadingVoiceMode::defaultVoice, u"tavel"_s };
    NewReadingVoicePreferences::save(settings, tavel);
    EXPECT_EQ(settings.string(u"newReadingVoiceMode"_s), u"default"_s);
    // A second store on the same path shares no memory with the first, so this passes only if save
    // has already reached the file.
    SettingsStore reopened(settings.filePath());
    EXPECT_EQ(NewReadingVoicePreferences::load(reopened, start), tavel);

    NewReadingVoicePreferences::save(settings, { NewReadingVoiceMode::lastSelected, u"Nobody"_s });
    EXPECT_EQ(settings.string(u"newReadingDefaultVoiceID"_s), u"Nobody"_s) << "saving does not validate";
    EXPECT_EQ(NewReadingVoicePreferences::load(settings, start).defaultVoiceID, u"dorin"_s);
    EXPECT_EQ(fromRawValue<NewReadingVoiceMode>(u"last"), NewReadingVoiceMode::lastSelected);
    EXPECT_FALSE(fromRawValue<NewReadingVoiceMode>(u"LAST"));
}

} // namespace
