#include "AppDelegateFixture.h"

#include <QMenu>
#include <QTest>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

class DockMenuTest : public AppDelegateFixture {
protected:
    // Each item as "title" or "title (disabled)"; separators as "-".
    QStringList items()
    {
        QMenu menu;
        delegate->makeDockMenu(menu);
        QStringList shown;
        for (const QAction *action : menu.actions()) {
            if (action->isSeparator())
                shown.append(u"-"_s);
            else
                shown.append(action->text() + (action->isEnabled() ? QString() : u" (disabled)"_s));
        }
        return shown;
    }

    QAction *action(QMenu &menu, const QString &title)
    {
        delegate->makeDockMenu(menu);
        for (QAction *item : menu.actions()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }

    void loadReading()
    {
        storeConsent();
        const ListeningSession session = reading(readingID(1), 3);
        store.save(session);
        state->playReading(session, std::nullopt, false);
        settle();
        ASSERT_TRUE(state->player().hasSession());
    }
};

TEST_F(DockMenuTest, ItemsFollowThePlayerState)
{
    EXPECT_EQ(items(), (QStringList{u"Play (disabled)"_s, u"Skip Back 15 Seconds (disabled)"_s,
                                    u"Skip Forward 15 Seconds (disabled)"_s, u"-"_s, u"Read Clipboard"_s, u"-"_s, u"Settings\u2026"_s}));
    loadReading();
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->player().isPlaying(); }, 5000));
    EXPECT_EQ(items(), (QStringList{u"Pause"_s, u"Skip Back 15 Seconds"_s, u"Skip Forward 15 Seconds"_s, u"-"_s,
                                    u"Read Clipboard"_s, u"-"_s, u"Settings\u2026"_s}));
    state->player().pause();
    EXPECT_EQ(items(), (QStringList{u"Play"_s, u"Skip Back 15 Seconds"_s, u"Skip Forward 15 Seconds"_s, u"-"_s,
                                    u"Read Clipboard"_s, u"-"_s, u"Settings\u2026"_s}));
}

TEST_F(DockMenuTest, ActionsRunInTheirOwnTurn)
{
    loadReading();
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->player().isPlaying(); }, 5000));
    QMenu menu;
    action(menu, u"Pause"_s)->trigger();
    EXPECT_TRUE(state->player().isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !state->player().isPlaying(); }, 2000));

    QMenu again;
    action(again, u"Read Clipboard"_s)->trigger();
    EXPECT_FALSE(state->statusMessage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 2000));
    EXPECT_EQ(*state->statusMessage(), u"Copy text, a link, or a file to start listening."_s);

    int settingsAsked = 0;
    QObject::connect(delegate.get(), &AppDelegate::settingsRequested, [&settingsAsked] { ++settingsAsked; });
    QMenu last;
    action(last, u"Settings\u2026"_s)->trigger();
    EXPECT_EQ(settingsAsked, 0);
    ASSERT_TRUE(QTest::qWaitFor([&settingsAsked] { return settingsAsked == 1; }, 2000));
}

} // namespace
} // namespace oravel::test
