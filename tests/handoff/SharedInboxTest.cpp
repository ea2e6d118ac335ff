#include "shared/handoff/SharedInbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using oravel::SharedInbox;

TEST(SharedInbox, ContainerIsCreatedPrivateAndFound)
{
    const auto first = SharedInbox::containerURL();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->endsWith(QStringLiteral("/oravel/group.app.oravel.shared")));
    const QFileInfo info(*first);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(SharedInbox::containerURL(), first);
}

TEST(SharedInbox, NoContainerWhenItsPlaceCannotBeCreated)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString oravelDir = base + QStringLiteral("/oravel");
    QDir(oravelDir).removeRecursively();
    QDir().mkpath(base);
    {
        QFile blocker(oravelDir);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(SharedInbox::containerURL().has_value());
    QFile::remove(oravelDir);
}
