/*
 * Puts a table of share inputs through ShareRequest::handle and checks the ordered phases, the
 * item left in the inbox and the address given to the wake callback. A row holds an input and its
 * expected outcome; the fixture supplies a real file and puts its folder in for "{dir}" just
 * before the call. Items are read back through SharedInbox::read, so a successful row covers
 * depositing and reading as one path. The inbox is a real folder that outlives a test, so it is
 * emptied around each row. The last test covers a wake callback that refuses.
 */
#include "extensions/share/ShareRequest.h"

#include "shared/handoff/SharedInbox.h"
#include "support/HandoffRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using Phase = ShareHandoffPhase;

QString inbox()
{
    return *SharedInbox::containerURL() + QStringLiteral("/Inbox");
}

// An item is a folder named by its id, so these names double as the ids used for reading and for
// the wake address.
QStringList items()
{
    return QDir(inbox()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// The phases of a deposit that worked, with or without a file.
QList<Phase> deposited(bool file)
{
    // The order matters: the record is saved after the file copy, and the wake comes after both,
    // so the woken program finds a complete item. With a file this gives seven phases, without one
    // six.
    QList<Phase> phases { Phase::depositStarted, Phase::directoryCreated };
    if (file)
        phases.append(Phase::fileCopied);
    return phases << Phase::metadataSaved << Phase::wakeRequested << Phase::wakeSucceeded
                  << Phase::completionSucceeded;
}

// Rows fill this by position. One that stops after the phases leaves kind empty, and that marks it
// as a share that must fail.
struct ShareCase {
    const char *name;
    // "{dir}" in a file or url stands for a folder holding "notes.txt".
    ShareInput input;
    // Leaves out requestStarted, which the test puts in front for every row.
    QList<Phase> phases;
    // The record handed over; nothing: the share failed and left no item.
    std::optional<QString> kind = std::nullopt;
    // Absent and empty are different expectations: EmptyText wants a text that is there but empty,
    // the file rows want none.
    std::optional<QString> text = std::nullopt;
    std::optional<QString> fileName = std::nullopt;
};

void PrintTo(const ShareCase &row, std::ostream *os)
{
    *os << row.name;
}

class ShareRequestTest : public testing::TestWithParam<ShareCase> {
protected:
    void SetUp() override
    {
        // Items left by an earlier run would break the checks for exactly one item or none.
        QDir(inbox()).removeRecursively();
        QFile file(files.filePath(QStringLiteral("notes.txt")));
        // A fatal failure in SetUp keeps the test body from running without its file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Notes.");
    }
    void TearDown() override { QDir(inbox()).removeRecursively(); }
    QString expand(QString text) const { return text.replace(QStringLiteral("{dir}"), files.path()); }
    ShareInput expanded(ShareInput input) const
    {
        for (QString &file : input.files)
            file = expand(file);
        // An absent link must stay absent, since a link that is present but empty, as in NoLink,
        // counts as offered and fails.
        if (input.url)
            input.url = expand(*input.url);
        return input;
    }

    QTemporaryDir files;
    HandoffRecorder recorder;
    QStringList wakeURLs;
};

TEST_P(ShareRequestTest, DepositsThePreferredItemAndWakesTheProgram)
{
    const ShareCase &row = GetParam();
    // Returning true plays a program that accepted the wake; the addresses are kept to check how
    // many there were and what they said.
    ShareRequest request([this](const QString &url) {
        wakeURLs.append(url);
        return true;
    });
    const auto failure = request.handle(expanded(row.input));
    QList<Phase> expected { Phase::requestStarted };
    EXPECT_EQ(recorder.phases(), expected << row.phases);
    // A failing row must give the user's sentence and leave neither an item nor a wake, even when,
    // as in MissingFile, the item folder had already been created.
    if (!row.kind) {
        EXPECT_EQ(failure, ShareRequest::failureSentence());
        EXPECT_TRUE(items().isEmpty());
        EXPECT_TRUE(wakeURLs.isEmpty());
        return;
    }
    EXPECT_EQ(failure, std::nullopt);
    // Fatal, because constFirst() below needs a list that is not empty.
    ASSERT_EQ(items().size(), 1);
    const QString id = items().constFirst();
    EXPECT_EQ(wakeURLs, QStringList { QStringLiteral("oravel://play?inbox=") + id });
    const auto read = SharedInbox::read(id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->item.kind, *row.kind);
    // Compared as optionals, so an empty text where none is expected fails as well.
    EXPECT_EQ(read->item.text, row.text);
    EXPECT_EQ(read->item.fileName, row.fileName);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShareRequestTest,
    testing::Values(ShareCase { "FileWinsOverLinkAndText",
                        { { QStringLiteral("{dir}/notes.txt") }, QStringLiteral("https://example.com"),
                            QStringLiteral("t"), std::nullopt },
                        QList { Phase::fileOffered, Phase::fileDecoded } << deposited(true),
                        QStringLiteral("file"), std::nullopt, QStringLiteral("notes.txt") },
        ShareCase { "FileAsUri",
            { { QStringLiteral("file://{dir}/notes.txt") }, std::nullopt, std::nullopt, std::nullopt },
            QList { Phase::fileOffered, Phase::fileDecoded } << deposited(true), QStringLiteral("file"),
            std::nullopt, QStringLiteral("notes.txt") },
        ShareCase { "WebLinkGivenAsFile",
            { { QStringLiteral("https://example.com/a.pdf") }, std::nullopt, std::nullopt, std::nullopt },
            { Phase::fileOffered, Phase::fileRejected, Phase::completionFailed } },
        ShareCase { "MissingFile",
            { { QStringLiteral("{dir}/gone.txt") }, std::nullopt, std::nullopt, std::nullopt },
            { Phase::fileOffered, Phase::fileDecoded, Phase::depositStarted, Phase::directoryCreated,
                Phase::depositFailed, Phase::completionFailed } },
        ShareCase { "WebLinkWinsOverText",
            { {}, QStringLiteral("https://example.com/page#top"), QStringLiteral("t"), std::nullopt },
            QList { Phase::urlOffered } << deposited(false), QStringLiteral("url"),
            QStringLiteral("https://example.com/page#top") },
        ShareCase { "MailLink",
            { {}, QStringLiteral("mailto:someone@example.com"), std::nullopt, std::nullopt },
            QList { Phase::urlOffered } << deposited(false), QStringLiteral("text"),
            QStringLiteral("mailto:someone@example.com") },
        ShareCase { "LinkSchemeInCapitalsKeptAsWritten",
            { {}, QStringLiteral("HTTPS://example.com"), std::nullopt, std::nullopt },
            QList { Phase::urlOffered } << deposited(false), QStringLiteral("text"),
            QStringLiteral("HTTPS://example.com") },
        ShareCase { "FileLink", { {}, QStringLiteral("file://{dir}/notes.txt"), std::nullopt, std::nullopt },
            QList { Phase::urlOffered } << deposited(true), QStringLiteral("file"), std::nullopt,
            QStringLiteral("notes.txt") },
        ShareCase { "NoLink", { {}, QString(), std::nullopt, std::nullopt },
            { Phase::urlOffered, Phase::completionFailed } },
        ShareCase { "BrokenLink", { {}, QStringLiteral("http://exa mple.com"), std::nullopt, std::nullopt },
            { Phase::urlOffered, Phase::completionFailed } },
        ShareCase { "TextUnchanged",
            { {}, std::nullopt, QStringLiteral("  Read this.\n"), QStringLiteral("ignored") },
            QList { Phase::textOffered } << deposited(false), QStringLiteral("text"),
            QStringLiteral("  Read this.\n") },
        ShareCase { "EmptyText", { {}, std::nullopt, QString(), std::nullopt },
            QList { Phase::textOffered } << deposited(false), QStringLiteral("text"), QString() },
        ShareCase { "StandardInputKeepsItsBlanks",
            { {}, std::nullopt, std::nullopt, QStringLiteral("\n  Piped words. \n") },
            QList { Phase::attributedTextOffered } << deposited(false), QStringLiteral("text"),
            QStringLiteral("\n  Piped words. \n") },
        ShareCase { "BlankStandardInput", { {}, std::nullopt, std::nullopt, QStringLiteral(" \n\t ") },
            { Phase::unsupportedInput, Phase::completionFailed } },
        ShareCase { "Nothing", {}, { Phase::missingInput, Phase::completionFailed } }),
    [](const testing::TestParamInfo<ShareCase> &info) { return std::string(info.param.name); });

// The item is complete before the wake is tried, so a refusal has to take it away again;
// metadataSaved is recorded although no folder remains.
TEST(ShareRequest, RefusedWakeRemovesTheItemAndFails)
{
    QDir(inbox()).removeRecursively();
    HandoffRecorder recorder;
    ShareRequest request([](const QString &) { return false; });
    EXPECT_EQ(request.handle({ {}, std::nullopt, QStringLiteral("words"), std::nullopt }),
        ShareRequest::failureSentence());
    EXPECT_TRUE(items().isEmpty());
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(recorder.phases(),
        (QList { Phase::requestStarted, Phase::textOffered, Phase::depositStarted, Phase::directoryCreated,
            Phase::metadataSaved, Phase::wakeRequested, Phase::wakeRejected, Phase::completionFailed }));
    // The wording is pinned here because the other checks compare with failureSentence() itself
    // and would accept any text.
    EXPECT_EQ(ShareRequest::failureSentence(),
        QStringLiteral("This item couldn’t be sent to Oravel. Try sharing it again or open it in the app."));
}

} // namespace
} // namespace oravel::test
