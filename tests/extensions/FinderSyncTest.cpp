#include "extensions/findersync/FinderSync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

struct SupportCase {
    const char *name;
    bool supported;
};

class FinderSyncSupport : public testing::TestWithParam<SupportCase> { };

TEST_P(FinderSyncSupport, OffersTheFilesTheImportTakes)
{
    const QString path = QStringLiteral("/home/user/") + QLatin1String(GetParam().name);
    EXPECT_EQ(FinderSync::isSupportedFile(QUrl::fromLocalFile(path)), GetParam().supported)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FinderSyncSupport,
    testing::Values(SupportCase { "README", true }, SupportCase { "Report.DOCX", true },
        SupportCase { "old.doc", false }, SupportCase { "song.mp3", false },
        SupportCase { "table.csv", true }, SupportCase { "main.swift", true },
        SupportCase { "build.log", true }, SupportCase { "photo.heic", true },
        SupportCase { "styles.sass", true }, SupportCase { "archive.7z", false },
        SupportCase { "drawing.svg", false }));

class FinderSyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(files.path()).mkdir(QStringLiteral("folder.txt"));
        QFile file(files.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FinderSync make(bool reachable, bool opens)
    {
        return FinderSync({ [this, opens](const QString &url) {
                               openedURLs.append(url);
                               return opens;
                           },
            [reachable] { return reachable; },
            [this](const char *message, FinderSync::Level level) {
                logged.append(QString::fromLatin1(message)
                    + (level == FinderSync::Level::error ? QStringLiteral(" (error)") : QString()));
            } });
    }

    QTemporaryDir files;
    QStringList openedURLs;
    QStringList logged;
};

TEST_F(FinderSyncTest, TargetIsOneSupportedFile)
{
    const QString notes = files.filePath(QStringLiteral("notes.txt"));
    EXPECT_EQ(FinderSync::selectedTarget({ notes }), QUrl::fromLocalFile(notes));
    EXPECT_EQ(
        FinderSync::selectedTarget({ QUrl::fromLocalFile(notes).toString() }), QUrl::fromLocalFile(notes));
    EXPECT_EQ(FinderSync::selectedTarget({}), std::nullopt);
    EXPECT_EQ(FinderSync::selectedTarget({ notes, notes }), std::nullopt);
    EXPECT_EQ(FinderSync::selectedTarget({ files.filePath(QStringLiteral("folder.txt")) }), std::nullopt);
    EXPECT_EQ(FinderSync::selectedTarget({ files.filePath(QStringLiteral("tune.mp3")) }), std::nullopt);
    EXPECT_EQ(FinderSync::selectedTarget({ QStringLiteral("https://example.com/a.txt") }), std::nullopt);
}

TEST_F(FinderSyncTest, HandoffUrlCarriesTheExactPath)
{
    EXPECT_EQ(FinderSync::handoffURL(std::nullopt), QStringLiteral("oravel://finder"));
    const QString path = QStringLiteral("/home/anna/Mina dokument/Åsa & Co+1 #2 100%.pdf");
    const QString url = FinderSync::handoffURL(QUrl::fromLocalFile(path));
    EXPECT_TRUE(url.startsWith(QStringLiteral("oravel://finder?path=/home/anna/")));
    EXPECT_EQ(QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), path);
    EXPECT_EQ(QUrlQuery(QUrl(url)).queryItems().size(), 1);
}

TEST_F(FinderSyncTest, LaunchesWithTheFile)
{
    const QString notes = files.filePath(QStringLiteral("notes.txt"));
    EXPECT_EQ(make(true, true).sendToOravel({ notes }), FinderSync::Outcome::launched);
    EXPECT_EQ(openedURLs, QStringList { FinderSync::handoffURL(QUrl::fromLocalFile(notes)) });
    EXPECT_EQ(logged,
        (QStringList { QStringLiteral("phase=actionStarted"), QStringLiteral("phase=launchRequested"),
            QStringLiteral("phase=launchAccepted") }));
}

TEST_F(FinderSyncTest, WithoutAFileStillOpensTheProgram)
{
    EXPECT_EQ(make(true, true).sendToOravel({ files.filePath(QStringLiteral("folder.txt")) }),
        FinderSync::Outcome::launched);
    EXPECT_EQ(openedURLs, QStringList { QStringLiteral("oravel://finder") });
    EXPECT_EQ(logged,
        (QStringList { QStringLiteral("phase=actionStarted"), QStringLiteral("phase=missingMenuTarget"),
            QStringLiteral("phase=launchRequested"), QStringLiteral("phase=launchAccepted") }));
}

TEST_F(FinderSyncTest, NoProgramOpensNothing)
{
    EXPECT_EQ(make(false, true).sendToOravel({ files.filePath(QStringLiteral("notes.txt")) }),
        FinderSync::Outcome::noApplication);
    EXPECT_TRUE(openedURLs.isEmpty());
    EXPECT_EQ(logged,
        (QStringList {
            QStringLiteral("phase=actionStarted"), QStringLiteral("phase=invalidContainingApp") }));
}

TEST_F(FinderSyncTest, FailedLaunchIsLoggedAsAnError)
{
    EXPECT_EQ(make(true, false).sendToOravel({ files.filePath(QStringLiteral("notes.txt")) }),
        FinderSync::Outcome::launchFailed);
    EXPECT_EQ(logged,
        (QStringList { QStringLiteral("phase=actionStarted"), QStringLiteral("phase=launchRequested"),
            QStringLiteral("phase=launchFailed (error)") }));
}

} // namespace
} // namespace oravel::test
