/*
 * Checks how dropped data is turned into one action on the reading intake: open a file, open a
 * link, start a text reading or show a message. The order of preference is file, then link, then
 * plain text. The intake is a strict mock, so each expectation also proves that no other action
 * was taken. The return value says whether the drop was handled, and that includes drops that end
 * in an error message.
 */
#include "ui/ReadingDrop.h"

#include <QMimeData>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using testing::StrictMock;

class MockIntake : public ReadingIntake {
public:
    MOCK_METHOD(void, openFile, (const QUrl &), (override));
    MOCK_METHOD(void, openLink, (const QUrl &), (override));
    MOCK_METHOD(void, startReading, (const QString &, const QString &), (override));
    MOCK_METHOD(void, setStatusMessage, (const QString &), (override));
};

// Sets raw bytes per format instead of using setUrls() or setText(), so malformed data can be
// offered too.
std::unique_ptr<QMimeData> drop(std::initializer_list<std::pair<const char *, QByteArray>> formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto &[type, bytes] : formats)
        data->setData(QString::fromLatin1(type), bytes);
    return data;
}

const QString origin = QStringLiteral("drop-zone");

TEST(ReadingDrop, FileAndLinkOpensTheFile)
{
    StrictMock<MockIntake> intake;
    EXPECT_CALL(intake, openFile(QUrl(QStringLiteral("file:///home/me/notes.pdf"))));
    // The link stands first in the list and plain text is offered as well, yet the file must win.
    const auto data = drop({ { "text/uri-list", "https://oravel.app/\r\nfile:///home/me/notes.pdf\r\n" },
        { "text/plain", "notes.pdf" } });
    EXPECT_TRUE(handleReadingDrop(*data, intake, origin));
}

TEST(ReadingDrop, FilesCopiedFromTheFileManager)
{
    StrictMock<MockIntake> intake;
    EXPECT_CALL(intake, openFile(QUrl(QStringLiteral("file:///tmp/a.txt"))));
    // This format starts with a line naming the operation, here "copy", and the file URLs follow;
    // the first line must not be taken for a URL.
    const auto data = drop({ { "x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt" } });
    EXPECT_TRUE(handleReadingDrop(*data, intake, origin));
}

TEST(ReadingDrop, LinksByScheme)
{
    struct Row {
        const char *type;
        QByteArray bytes;
        const char *link;
        const char *message;
    };
    // This format holds the address and the page title on separate lines in UTF-16, hence two
    // bytes for each code unit below.
    const QString moz = QStringLiteral("https://oravel.app/a\nA page");
    const Row rows[] = {
        { "text/uri-list", "https://oravel.app/a\r\n", "https://oravel.app/a", nullptr },
        { "text/x-moz-url", QByteArray(reinterpret_cast<const char *>(moz.utf16()), moz.size() * 2),
            "https://oravel.app/a", nullptr },
        { "text/uri-list", "mailto:hi@oravel.app\r\n", nullptr, "Drop a supported file, web link, or text." },
        { "text/uri-list", "%%zz\r\n", nullptr, "Couldn\u2019t open that drop." },
    };
    for (const Row &row : rows) {
        StrictMock<MockIntake> intake;
        // A row sets either link or message, and the other is null.
        if (row.link)
            EXPECT_CALL(intake, openLink(QUrl(QString::fromLatin1(row.link))));
        else
            EXPECT_CALL(intake, setStatusMessage(QString::fromUtf8(row.message)));
        // Text is offered beside each link to show that an unsupported or malformed URL ends in a
        // message and does not fall back to reading the text.
        const auto data = drop({ { row.type, row.bytes }, { "text/plain", "also text" } });
        EXPECT_TRUE(handleReadingDrop(*data, intake, origin)) << row.bytes.constData();
    }
}

TEST(ReadingDrop, TextStartsADroppedTextReading)
{
    for (const QByteArray &text : { QByteArray("Read this aloud."), QByteArray("   ") }) {
        StrictMock<MockIntake> intake;
        // Blank text is refused by the intake with its own message.
        EXPECT_CALL(intake, startReading(QString::fromUtf8(text), QStringLiteral("Dropped text")));
        const auto data = drop({ { "text/plain", text } });
        EXPECT_TRUE(handleReadingDrop(*data, intake, origin));
    }
}

TEST(ReadingDrop, TextThatCannotBeReadIsReported)
{
    // Offered but not delivered, and bytes that are no UTF-8.
    for (const QByteArray &bytes : { QByteArray(), QByteArray("caf\xe9 au lait") }) {
        StrictMock<MockIntake> intake;
        // In UTF-8 the byte 0xE9 opens a three-byte sequence, so the space after it makes the text
        // invalid. It must be reported, not read with replacement characters.
        EXPECT_CALL(intake, setStatusMessage(QStringLiteral("Couldn\u2019t read the dropped text.")));
        EXPECT_TRUE(handleReadingDrop(*drop({ { "text/plain", bytes } }), intake, origin));
    }
}

TEST(ReadingDrop, NothingUsableIsRefused)
{
    StrictMock<MockIntake> intake;
    // False leaves the drop unhandled, and the strict mock shows that not even a message is set.
    EXPECT_FALSE(handleReadingDrop(*drop({}), intake, origin));
    EXPECT_FALSE(handleReadingDrop(*drop({ { "image/png", "\x89PNG" } }), intake, origin));
}

} // namespace
} // namespace oravel
