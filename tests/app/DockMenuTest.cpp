#include "AppDelegateFixture.h"
#include "ui/MenuActionList.h"

#include <QMenu>
#include <QTest>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

class DockMenuTest : public AppDelegateFixture {
protected:
    // Each item as "title" or "title (disabled)"; separators as "-".
    static QString shown(const QString &title, bool enabled, bool separator)
    {
        if (separator)
            return u"-"_s;
        return title + (enabled ? QString() : u" (disabled)"_s);
    }
    // The tray's menu.
    QStringList items()
    {
        QMenu menu;
        delegate->makeDockMenu(menu);
        QStringList all;
        for (const QAction *action : menu.actions())
            all.append(shown(action->text(), action->isEnabled(), action->isSeparator()));
        return all;
    }
    // The window menu's list where no tray exists.
    QStringList windowItems()
    {
        QStringList all;
        for (const QVariant &entry : windowList.rebuild()) {
            const QVariantMap item = entry.toMap();
            all.append(shown(
                item[u"text"_s].toString(), item[u"enabled"_s].toBool(), item[u"separator"_s].toBool()));
        }
        return all;
    }
    void expectItems(const QStringList &expected)
    {
        EXPECT_EQ(items(), expected);
        EXPECT_EQ(windowItems(), expected);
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

    MenuActionList windowList { [this](QMenu &menu) { delegate->makeDockMenu(menu); } };
};

TEST_F(DockMenuTest, ItemsFollowThePlayerState)
{
    expectItems({ u"Play (disabled)"_s, u"Skip Back 15 Seconds (disabled)"_s,
        u"Skip Forward 15 Seconds (disabled)"_s, u"-"_s, u"Read Clipboard"_s, u"-"_s, u"Settings\u2026"_s });
    loadReading();
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->player().isPlaying(); }, 5000));
    expectItems({ u"Pause"_s, u"Skip Back 15 Seconds"_s, u"Skip Forward 15 Seconds"_s, u"-"_s,
        u"Read Clipboard"_s, u"-"_s, u"Settings\u2026"_s });
    state->player().pause();
    expectItems({ u"Play"_s, u"Skip Back 15 Seconds"_s, u"Skip Forward 15 Seconds"_s, u"-"_s,
        u"Read Clipboard"_s, u"-"_s, u"Settings\u2026"_s });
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

TEST_F(DockMenuTest, WindowMenuRunsTheSameActions)
{
    windowList.rebuild();
    windowList.trigger(0); // Play, disabled without a reading
    windowList.trigger(9); // past the end
    settle();
    EXPECT_FALSE(state->player().isPlaying());
    EXPECT_FALSE(state->statusMessage());

    windowList.trigger(4);
    EXPECT_FALSE(state->statusMessage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 2000));
    EXPECT_EQ(*state->statusMessage(), u"Copy text, a link, or a file to start listening."_s);
}

} // namespace
} // namespace oravel::test
