#include "model/FileImportError.h"

#include "import/FileValidation.h"
#include "model/ImportFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oravel;

namespace {

using Kind = FileImportError::Kind;

struct SentenceCase {
    FileImportError error;
    const char *sentence;
};

TEST(FileImportError, sentences)
{
    const SentenceCase cases[] = {
        { FileImportError::unsupported(QStringLiteral("epub")),
            ".EPUB files aren’t supported. Try a Word (.docx), PDF, RTF, text, Markdown, or supported image "
            "file." },
        { FileImportError::unsupported(QString()),
            "This file type isn’t supported. Try a Word (.docx), PDF, RTF, text, Markdown, or supported "
            "image file." },
        { FileImportError::unsupported(QStringLiteral("dotm")),
            "This Word format isn’t supported. Save an unprotected .docx copy in Word, then try again." },
        { FileImportError::tooLarge(QStringLiteral("Word"), 25),
            "This Word file is too large. The file-size limit is 25 MB. Split it into smaller files and try "
            "again." },
        { FileImportError::of(Kind::folder), "Folders can’t be read. Drop an individual document instead." },
        { FileImportError::of(Kind::unreadablePDF),
            "This PDF couldn’t be read. It may be damaged or incomplete. Try re-saving it as a new PDF." },
        { FileImportError::of(Kind::unreadableImage),
            "This image couldn’t be read. It may be damaged or saved in an "
            "unsupported format. Try saving a new PNG or JPEG copy." },
        { FileImportError::of(Kind::pdfWithoutText),
            "This PDF has no selectable text. If it’s a scan, try importing its pages as images." },
        { FileImportError::of(Kind::passwordProtectedPDF),
            "This PDF is password-protected. Save an unlocked copy, then try again." },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.sentence));
        EXPECT_EQ(FileImportError::userMessage(c.error), QString::fromUtf8(c.sentence));
    }
}

// An error wrapped in `depth` outer errors of no known meaning.
SystemError wrapped(SystemError inner, int depth)
{
    for (int i = 0; i < depth; ++i)
        inner = SystemError { make_error_code(FileErrorCode::readUnknown),
            std::make_shared<const SystemError>(inner) };
    return inner;
}

const QString generic = QStringLiteral("This file couldn’t be read. It may be damaged or incomplete. Open it "
                                       "in its original app and save a new copy.");
const QString permission = QStringLiteral("Oravel doesn’t have permission to open this file. In your file "
                                          "manager, choose Open With → Oravel, or select "
                                          "the file again.");

TEST(FileImportError, userMessageWalksAtMostSixLevels)
{
    EXPECT_EQ(FileImportError::userMessage(wrapped(SystemError::fromErrno(EACCES), 2)), permission);
    EXPECT_EQ(FileImportError::userMessage(wrapped(SystemError::fromErrno(EACCES), 5)), permission);
    EXPECT_EQ(FileImportError::userMessage(wrapped(SystemError::fromErrno(EACCES), 6)), generic);
}

TEST(FileImportError, userMessageOfSystemErrors)
{
    const struct {
        SystemError error;
        QString sentence;
    } cases[] = {
        { SystemError::fileRead(ENOENT),
            QStringLiteral("This file isn’t available on this computer. Download it from "
                           "your cloud drive or locate it in your file manager, then try "
                           "again.") },
        { SystemError::fromErrno(EPERM), permission },
        { SystemError::of(FileErrorCode::readTooLarge),
            QStringLiteral("This file is too large to open on this device. Try a smaller file.") },
        { SystemError::of(FileErrorCode::readInapplicableStringEncoding),
            QStringLiteral(
                "This text file uses an unsupported encoding. Save it as UTF-8 text, PDF, or DOCX, then try "
                "again.") },
        { SystemError::fromErrno(EIO), generic },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileImportError::userMessage(c.error), c.sentence);
    EXPECT_EQ(
        FileImportError::userMessage(DescribedError { QStringLiteral("There's no readable text there.") }),
        QStringLiteral("There's no readable text there."));
}

class FileValidationTest : public testing::Test {
protected:
    QString make(const QString &name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    template <typename T> static std::optional<FileImportError> errorOf(const ImportResult<T> &result)
    {
        if (result)
            return std::nullopt;
        const auto *own = std::get_if<FileImportError>(&result.error().error);
        return own ? std::optional(*own) : std::nullopt;
    }
    QTemporaryDir dir;
};

TEST_F(FileValidationTest, refusesFoldersUnsupportedAndOversized)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Notes.md")));
    EXPECT_EQ(errorOf(validateImportFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Notes.md"))))),
        FileImportError::of(Kind::folder));
    EXPECT_EQ(errorOf(validateImportFile(QUrl::fromLocalFile(make(QStringLiteral("OLD.DOC"), 10)))),
        FileImportError::unsupported(QStringLiteral("doc")));
    EXPECT_TRUE(validateImportFile(QUrl::fromLocalFile(make(QStringLiteral("a.docx"), importSizeLimit))));
    EXPECT_EQ(
        errorOf(validateImportFile(QUrl::fromLocalFile(make(QStringLiteral("b.docx"), importSizeLimit + 1)))),
        FileImportError::tooLarge(QStringLiteral("Word"), 25));
    EXPECT_EQ(
        errorOf(validateImportFile(QUrl::fromLocalFile(make(QStringLiteral("c.png"), importSizeLimit + 1)))),
        FileImportError::tooLarge(QStringLiteral("image"), 25));
    EXPECT_TRUE(validateImportFile(QUrl::fromLocalFile(make(QStringLiteral("big.pdf"), 40'000'000))));
    const auto missing = validateImportFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt"))));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(FileImportError::userMessage(missing.error()).contains(QStringLiteral("isn’t available")));
}

TEST_F(FileValidationTest, readImageFileKeepsTheLimit)
{
    const auto empty = readImageFile(QUrl::fromLocalFile(make(QStringLiteral("e.png"), 0)));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    const auto exact = readImageFile(QUrl::fromLocalFile(make(QStringLiteral("x.png"), importSizeLimit)));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), importSizeLimit);
    const auto over = readImageFile(QUrl::fromLocalFile(make(QStringLiteral("y.png"), importSizeLimit + 5)));
    ASSERT_FALSE(over);
    EXPECT_EQ(FileImportError::userMessage(over.error()),
        FileImportError::tooLarge(QStringLiteral("image"), 25).errorDescription());
}

TEST_F(FileValidationTest, readImageFileRefusesFifoWithoutBlocking)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readImageFile(QUrl::fromLocalFile(fifo)));
}

TEST_F(FileValidationTest, folderReadsStayInsideTheFolder)
{
    const QString docs = dir.filePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/img")));
    QFile inside(docs + QStringLiteral("/img/a.png"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("PNG");
    inside.close();
    make(QStringLiteral("secret.png"), 4);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("secret.png")), docs + QStringLiteral("/link.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs + QStringLiteral("/fifo.png")).constData(), 0600), 0);

    EXPECT_EQ(readFileInFolder(docs, QStringLiteral("img/a.png"), importSizeLimit), QByteArray("PNG"));
    EXPECT_EQ(readFileInFolder(docs, QStringLiteral("img/../img/a.png"), importSizeLimit), QByteArray("PNG"));
    EXPECT_EQ(readFileInFolder(docs, QStringLiteral("img/a.png"), 2), std::nullopt);
    for (const char *path :
        { "../secret.png", "link.png", "fifo.png", "/dev/zero", "img", "missing.png", "" })
        EXPECT_EQ(readFileInFolder(docs, QString::fromUtf8(path), importSizeLimit), std::nullopt) << path;
}

} // namespace
