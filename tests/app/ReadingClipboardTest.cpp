/*
 * Offers up to three clipboard formats as raw bytes and checks what the reader makes of them: a
 * file, a web page, text or nothing. The rows pin the order of preference, with a file ahead of
 * links and text, and a link that cannot be read falling back to the text if there is some.
 */
#include "app/ReadingClipboard.h"

#include "RawMimeData.h"

#include <gtest/gtest.h>
#include <optional>

using oravel::ReadingClipboard;
using oravel::test::RawMimeData;

namespace {

struct ClipboardCase {
    const char *name;
    QByteArray uriList;
    QByteArray gnomeFiles;
    std::optional<QString> text;
    // No value means that the clipboard holds nothing to read.
    std::optional<ReadingClipboard> expected;
};

QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

void PrintTo(const ClipboardCase &row, std::ostream *os)
{
    *os << row.name;
}

class ReadingClipboardTest : public testing::TestWithParam<ClipboardCase> { };

TEST_P(ReadingClipboardTest, Classifies)
{
    const ClipboardCase &row = GetParam();
    RawMimeData data;
    // Tests for null, not empty: a {} column is a null array and leaves the format out, while an
    // empty but non-null one would still be offered.
    if (!row.uriList.isNull())
        data.entries.insert(QStringLiteral("text/uri-list"), row.uriList);
    if (!row.gnomeFiles.isNull())
        data.entries.insert(QStringLiteral("x-special/gnome-copied-files"), row.gnomeFiles);
    if (row.text)
        data.entries.insert(QStringLiteral("text/plain"), row.text->toUtf8());
    EXPECT_EQ(ReadingClipboard::read(&data), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadingClipboardTest,
    testing::Values(ClipboardCase { "FileBeforeLink", "https://example.com/a\r\nfile:///home/u/notes.txt\r\n",
                        {}, std::nullopt, ReadingClipboard::file(url("file:///home/u/notes.txt")) },
        ClipboardCase { "FileWinsOverText", "file:///tmp/a.pdf\r\n", {}, QStringLiteral("/tmp/a.pdf"),
            ReadingClipboard::file(url("file:///tmp/a.pdf")) },
        ClipboardCase { "GnomeCopiedFiles", {}, "copy\nfile:///home/u/report.docx", std::nullopt,
            ReadingClipboard::file(url("file:///home/u/report.docx")) },
        ClipboardCase { "CommentLinesSkipped", "# from the browser\r\nhttp://example.org/\r\n", {},
            std::nullopt, ReadingClipboard::webpage(url("http://example.org/")) },
        ClipboardCase { "FirstWebLinkWins",
            "ftp://example.com/x\r\nhttps://one.test/\r\nhttp://two.test/\r\n", {}, std::nullopt,
            ReadingClipboard::webpage(url("https://one.test/")) },
        ClipboardCase { "CapitalSchemeIsNoLink", "HTTPS://example.com/\r\n", {}, std::nullopt, std::nullopt },
        ClipboardCase { "CapitalSchemeFallsToText", "HTTPS://example.com/\r\n", {},
            QStringLiteral("HTTPS://example.com/"),
            ReadingClipboard::fromText(QStringLiteral("HTTPS://example.com/")) },
        ClipboardCase { "MailtoOnly", "mailto:someone@example.com\r\n", {}, std::nullopt, std::nullopt },
        ClipboardCase { "MailtoWithText", "mailto:someone@example.com\r\n", {}, QStringLiteral("write to me"),
            ReadingClipboard::fromText(QStringLiteral("write to me")) },
        ClipboardCase { "BlankText", {}, {}, QStringLiteral(" \n\t \n"), std::nullopt },
        ClipboardCase { "TextKeepsItsBlanks", {}, {}, QStringLiteral("  Hello there.\n"),
            ReadingClipboard::fromText(QStringLiteral("  Hello there.\n")) },
        ClipboardCase { "Nothing", {}, {}, std::nullopt, std::nullopt }),
    [](const testing::TestParamInfo<ClipboardCase> &info) { return std::string(info.param.name); });

TEST(ReadingClipboard, NoDataIsNothing)
{
    // A null pointer is accepted input and gives the same answer as a clipboard without formats.
    EXPECT_EQ(ReadingClipboard::read(nullptr), std::nullopt);
}

} // namespace
