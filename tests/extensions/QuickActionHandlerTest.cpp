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
        for (const char *name : { "first.pdf", "second.txt", "item.json" }) {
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
    EXPECT_EQ(QuickActionHandler::handle({ files.filePath(QStringLiteral("first.pdf")),
                                             files.filePath(QStringLiteral("second.txt")) },
                  wake(true)),
        std::nullopt);
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(wakeURLs, QStringList { QStringLiteral("oravel://play?inbox=") + items().constFirst() });
    const auto read = SharedInbox::read(items().constFirst());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->item.fileName, QStringLiteral("first.pdf"));
}

TEST_F(QuickActionHandlerTest, RecordNamedFileArrivesUnderAnotherName)
{
    EXPECT_EQ(QuickActionHandler::handle({ files.filePath(QStringLiteral("item.json")) }, wake(true)),
        std::nullopt);
    ASSERT_EQ(items().size(), 1);
    const auto read = SharedInbox::read(items().constFirst());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->item.fileName, QStringLiteral("shared-item.json"));
}

TEST_F(QuickActionHandlerTest, RefusedWakeLeavesTheItemForLater)
{
    // Not answered is no failure: the item waits for a later wake-up.
    EXPECT_EQ(QuickActionHandler::handle({ files.filePath(QStringLiteral("first.pdf")) }, wake(false)),
        std::nullopt);
    EXPECT_EQ(wakeURLs.size(), 1);
    EXPECT_EQ(items().size(), 1);
}

TEST_F(QuickActionHandlerTest, NothingUsableWakesNobodyAndAFailedCopyIsReported)
{
    const QString failure
        = QStringLiteral("This item couldn’t be sent to Oravel. Try sharing it again or open it in the app.");
    const struct {
        const char *name;
        QStringList arguments;
        std::optional<QString> answer;
    } cases[] = {
        { "no file", {}, std::nullopt },
        { "a web link", { QStringLiteral("https://example.com/a.pdf") }, failure },
        { "a file that is gone", { files.filePath(QStringLiteral("missing.pdf")) }, failure },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuickActionHandler::handle(c.arguments, wake(true)), c.answer);
    }
    EXPECT_TRUE(wakeURLs.isEmpty());
    EXPECT_TRUE(items().isEmpty());
}

} // namespace
} // namespace oravel::test
