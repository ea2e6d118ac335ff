/*
 * Checks two guards around importing. An activity record reacts to finish and update only when the
 * given request ID is its own, and an access object runs its stop callback once if access was
 * granted and not at all otherwise. Both are built directly as plain values.
 */
#include "app/ImportActivity.h"

#include "app/ReadingFileAccess.h"

#include <gtest/gtest.h>

using oravel::ImportActivity;
using oravel::ReadingFileAccess;

TEST(ImportActivity, OnlyItsOwnRequestFinishesOrRelabelsIt)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();

    ImportActivity idle;
    // An idle activity belongs to no request, so a late update must leave it equal to a default
    // one.
    idle.update(ImportActivity::Kind::image, first);
    EXPECT_EQ(idle, ImportActivity {});
    idle.finish(first);
    EXPECT_FALSE(idle.isActive());

    ImportActivity activity(first, ImportActivity::Kind::text);
    activity = ImportActivity(second, ImportActivity::Kind::file); // a newer intake overwrites it
    // The first request was overwritten, so its late calls must leave the second one's kind as it
    // was.
    activity.finish(first);
    activity.update(ImportActivity::Kind::image, first);
    EXPECT_EQ(activity, ImportActivity(second, ImportActivity::Kind::file));
    EXPECT_EQ(activity.kindName(), QStringLiteral("file"));

    activity.update(ImportActivity::Kind::image, second);
    EXPECT_EQ(activity.kindName(), QStringLiteral("image"));
    activity.finish(second);
    EXPECT_FALSE(activity.isActive());
    EXPECT_TRUE(activity.kindName().isEmpty());
}

TEST(ReadingFileAccess, GivesAccessBackOnce)
{
    int stops = 0;
    {
        ReadingFileAccess access(
            QUrl(QStringLiteral("file:///tmp/a.txt")), true, [&stops](const QUrl &) { ++stops; });
        access.endAccess();
        access.endAccess();
    }
    EXPECT_EQ(stops, 1);
    {
        ReadingFileAccess released(
            QUrl(QStringLiteral("file:///tmp/a.txt")), true, [&stops](const QUrl &) { ++stops; });
    }
    // The destructor alone raises the count from 1 to 2.
    EXPECT_EQ(stops, 2);
    {
        ReadingFileAccess neverGranted(
            QUrl(QStringLiteral("file:///tmp/a.txt")), false, [&stops](const QUrl &) { ++stops; });
        neverGranted.endAccess();
    }
    EXPECT_EQ(stops, 2);
}
