/*
 * Checks that the kind of a file is judged from its URL's name. One table drives fileKind and
 * isSupported with the same names, so the two have to agree: a name is supported exactly when its
 * kind is not unsupported. Two plain tests stand beside the table, one for overlap between the
 * extension sets and one for a URL that ends in a slash.
 */
#include "import/ImportableFileTypes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace oravel;

namespace {

using Kind = ImportableFileTypes::FileKind;

struct TypeCase {
    const char *name;
    Kind kind;
};

class ImportableFileTypesTest : public testing::TestWithParam<TypeCase> { };

TEST_P(ImportableFileTypesTest, judgesByExtension)
{
    // The test creates no file here, so the expected kinds cannot depend on contents.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + QString::fromUtf8(GetParam().name));
    EXPECT_EQ(ImportableFileTypes::fileKind(url), GetParam().kind) << GetParam().name;
    EXPECT_EQ(ImportableFileTypes::isSupported(url), GetParam().kind != Kind::unsupported) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, ImportableFileTypesTest,
    testing::Values(TypeCase { "Report.PDF", Kind::pdf }, TypeCase { "notes.TXT", Kind::text },
        TypeCase { "README", Kind::text }, TypeCase { "letter.docx", Kind::docx },
        TypeCase { "page.htm", Kind::html }, TypeCase { "guide.Markdown", Kind::markdown },
        TypeCase { "memo.rtf", Kind::rtf }, TypeCase { "photo.HEIC", Kind::image },
        TypeCase { "main.tsx", Kind::text }, TypeCase { "book.epub", Kind::unsupported },
        TypeCase { "sheet.xlsx", Kind::unsupported }, TypeCase { "song.MP3", Kind::unsupported },
        TypeCase { "old.doc", Kind::unsupported }, TypeCase { "OLD.DOC", Kind::unsupported },
        TypeCase { "archive.tar.gz", Kind::unsupported },
        // Outside the sets: the MIME database decides, text only.
        TypeCase { "Main.hs", Kind::text }, TypeCase { "script.pl", Kind::text },
        TypeCase { "invite.ics", Kind::text }, TypeCase { "subtitles.srt", Kind::text },
        TypeCase { "drawing.svg", Kind::unsupported }, TypeCase { "print.ps", Kind::unsupported },
        TypeCase { "mail.eml", Kind::unsupported }, TypeCase { "picture.bmp", Kind::unsupported },
        TypeCase { "setup.exe", Kind::unsupported }, TypeCase { "data.qqqzzz", Kind::unsupported },
        TypeCase { "trailing.", Kind::text }),
    [](const testing::TestParamInfo<TypeCase> &info) {
        std::string name = info.param.name;
        // GoogleTest allows only letters, digits and underscores in a parameter name, so
        // "Report.PDF" becomes "Report_PDF". The cast matters because isalnum is undefined for a
        // negative char.
        std::ranges::replace_if(
            name, [](char c) { return !std::isalnum(uchar(c)); }, '_');
        // The index keeps names unique even where they differ by no more than case: old_doc_12 and
        // OLD_DOC_13.
        return name + '_' + std::to_string(info.index);
    });

TEST(ImportableFileTypes, setsAreDisjoint)
{
    const QList<const QSet<QString> *> sets
        = { &ImportableFileTypes::imageExtensions(), &ImportableFileTypes::documentExtensions(),
              &ImportableFileTypes::textExtensions(), &ImportableFileTypes::unsupportedExtensions() };
    // Starting j after i compares a pair once and never a set with itself; four sets give six
    // pairs.
    for (qsizetype i = 0; i < sets.size(); ++i)
        for (qsizetype j = i + 1; j < sets.size(); ++j)
            EXPECT_FALSE(sets[i]->intersects(*sets[j]));
}

TEST(ImportableFileTypes, folderUrlIsJudgedByItsName)
{
    // QUrl::fileName() is empty for a path that ends in a slash, so the extension has to come from
    // the last named part.
    EXPECT_EQ(ImportableFileTypes::lowercasedExtension(QUrl::fromLocalFile(QStringLiteral("/tmp/Notes.MD/"))),
        QStringLiteral("md"));
}

} // namespace
