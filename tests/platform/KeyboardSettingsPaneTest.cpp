/*
 * Checks which settings program and arguments KeyboardSettingsPane::forDesktop picks for a desktop
 * name, and that it picks none for desktops it does not know.
 */
#include "platform/hotkey/KeyboardSettingsPane.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct DesktopCase {
    const char *name;
    QString currentDesktop;
    std::optional<KeyboardSettingsPane> pane;

    friend void PrintTo(const DesktopCase &row, std::ostream *out) { *out << row.name; }
};

const KeyboardSettingsPane gnome { u"gnome-control-center"_s, { u"keyboard"_s } };
const KeyboardSettingsPane plasma { u"systemsettings"_s, { u"kcm_keys"_s } };

class PaneForDesktop : public testing::TestWithParam<DesktopCase> { };

TEST_P(PaneForDesktop, KnownDesktopsOnly)
{
    EXPECT_EQ(KeyboardSettingsPane::forDesktop(GetParam().currentDesktop), GetParam().pane);
}

// The rows show how names are matched: a colon-separated list such as ubuntu:GNOME counts if one
// entry fits, and letter case is ignored. An entry has to match as a whole, so GNOME-Flashback
// gives nothing although it begins with GNOME.
INSTANTIATE_TEST_SUITE_P(KeyboardSettingsPane, PaneForDesktop,
    testing::Values(DesktopCase { "gnome", u"GNOME"_s, gnome },
        DesktopCase { "ubuntuSession", u"ubuntu:GNOME"_s, gnome },
        DesktopCase { "lowerCase", u"gnome"_s, gnome }, DesktopCase { "plasma", u"KDE"_s, plasma },
        DesktopCase { "cinnamon", u"X-Cinnamon"_s, std::nullopt },
        DesktopCase { "gnomeFlashbackLookalike", u"GNOME-Flashback"_s, std::nullopt },
        DesktopCase { "unset", QString(), std::nullopt }),
    [](const testing::TestParamInfo<DesktopCase> &info) { return std::string(info.param.name); });

} // namespace
