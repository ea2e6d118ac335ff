#include "extensions/quickaction/QuickActionHandler.h"

#include "shared/handoff/SharedInbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace oravel::test {
namespace {

QString inbox()
{
    return *SharedInbox::containerURL() + QStringLiteral("/Inbox");
}

QStringList items()
{
    return QDir(inbox()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

class QuickActionHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(inbox()).removeRecursively();
        for (const char *name : {"first.pdf", "second.txt", "item.json"}) {
            QFile file(files.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
    }
    void TearDown() override { QDir(inbox()).removeRecursively(); }
    QuickActionHandler::Wake wake(bool accepted)
    {
        return [this, accepted](const QString &url) {
            wakeURLs.append(url);
            return accepted;
        };
    }

    QTemporaryDir files;
    QStringList wakeURLs;
};

TEST_F(QuickActionHandlerTest, HandsOverOnlyTheFirstFile)
{
    QuickActionHandler::handle({files.filePath(QStringLiteral("first.pdf")), files.filePath(QStringLiteral("second.txt"))},
                               wake(true));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(wakeURLs, QStringList{QStringLiteral("oravel://play?inbox=") + items().constFirst()});
    const auto read = SharedInbox::read(items().constFirst());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->item.fileName, QStringLiteral("first.pdf"));
}

TEST_F(QuickActionHandlerTest, RecordNamedFileArrivesUnderAnotherName)
{
    QuickActionHandler::handle({files.filePath(QStringLiteral("item.json"))}, wake(true));
    ASSERT_EQ(items().size(), 1);
    const auto read = SharedInbox::read(items().constFirst());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->item.fileName, QStringLiteral("shared-item.json"));
}

TEST_F(QuickActionHandlerTest, RefusedWakeLeavesTheItemForLater)
{
    QuickActionHandler::handle({files.filePath(QStringLiteral("first.pdf"))}, wake(false));
    EXPECT_EQ(wakeURLs.size(), 1);
    EXPECT_EQ(items().size(), 1);
}

TEST_F(QuickActionHandlerTest, NothingUsableWakesNobody)
{
    for (const QStringList &arguments : {QStringList{}, QStringList{QStringLiteral("https://example.com/a.pdf")},
                                         QStringList{files.filePath(QStringLiteral("missing.pdf"))}})
        QuickActionHandler::handle(arguments, wake(true));
    EXPECT_TRUE(wakeURLs.isEmpty());
    EXPECT_TRUE(items().isEmpty());
}

} // namespace
} // namespace oravel::test
