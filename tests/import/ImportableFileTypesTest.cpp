#include "import/ImportableFileTypes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace oravel;

namespace {

struct TypeCase {
    const char *name;
    bool supported;
};

class ImportableFileTypesTest : public testing::TestWithParam<TypeCase> { };

TEST_P(ImportableFileTypesTest, judgesByExtension)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + QString::fromUtf8(GetParam().name));
    EXPECT_EQ(ImportableFileTypes::isSupported(url), GetParam().supported) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, ImportableFileTypesTest,
    testing::Values(TypeCase { "Report.PDF", true }, TypeCase { "notes.TXT", true },
        TypeCase { "README", true }, TypeCase { "letter.docx", true }, TypeCase { "photo.HEIC", true },
        TypeCase { "main.tsx", true }, TypeCase { "book.epub", false }, TypeCase { "sheet.xlsx", false },
        TypeCase { "song.MP3", false }, TypeCase { "old.doc", false }, TypeCase { "OLD.DOC", false },
        TypeCase { "archive.tar.gz", false },
        // Outside the sets: the MIME database decides, text only.
        TypeCase { "Main.hs", true }, TypeCase { "script.pl", true }, TypeCase { "invite.ics", true },
        TypeCase { "subtitles.srt", true }, TypeCase { "drawing.svg", false }, TypeCase { "print.ps", false },
        TypeCase { "mail.eml", false }, TypeCase { "picture.bmp", false }, TypeCase { "setup.exe", false },
        TypeCase { "data.qqqzzz", false }, TypeCase { "trailing.", true }),
    [](const testing::TestParamInfo<TypeCase> &info) {
        std::string name = info.param.name;
        std::ranges::replace_if(
            name, [](char c) { return !std::isalnum(uchar(c)); }, '_');
        return name + '_' + std::to_string(info.index);
    });

TEST(ImportableFileTypes, setsAreDisjoint)
{
    const QList<const QSet<QString> *> sets
        = { &ImportableFileTypes::imageExtensions(), &ImportableFileTypes::documentExtensions(),
              &ImportableFileTypes::textExtensions(), &ImportableFileTypes::unsupportedExtensions() };
    for (qsizetype i = 0; i < sets.size(); ++i)
        for (qsizetype j = i + 1; j < sets.size(); ++j)
            EXPECT_FALSE(sets[i]->intersects(*sets[j]));
}

TEST(ImportableFileTypes, folderUrlIsJudgedByItsName)
{
    EXPECT_EQ(ImportableFileTypes::lowercasedExtension(QUrl::fromLocalFile(QStringLiteral("/tmp/Notes.MD/"))),
        QStringLiteral("md"));
}

} // namespace
