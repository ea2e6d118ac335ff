// Real documents no one here wrote, read through the program and compared word by word with
// what an independent converter makes of the same file: a man page rendered by groff to PDF and
// HTML and by pandoc to RTF, and w3m's own manual. The tools come from scripts/install-deps.

#include "ConversionSupport.h"
#include "import/TextPipelineExtraction.h"
#include "model/TextPipeline.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

constexpr double minimumRecall = 0.99;
const QString manPage = u"/usr/share/man/man1/tar.1.gz"_qs;
const QString w3mManual = u"/usr/share/doc/w3m/MANUAL.html"_qs;

// The tool's standard output; a tool that is missing or fails is a failure of the test.
QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " is missing: scripts/install-deps installs it";
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60'000);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QByteArray manSource()
{
    return run(u"gzip"_qs, { u"-dc"_qs, manPage });
}

// The words of a text: runs of letters and digits, in lower case, with their counts.
QHash<QString, int> wordsOf(const QString &text)
{
    static const QRegularExpression word(u"[\\p{L}\\p{N}]+"_qs);
    QHash<QString, int> counts;
    for (auto it = word.globalMatch(text); it.hasNext();)
        ++counts[it.next().captured().toLower()];
    return counts;
}

// The share of the reference's words that the reading speaks.
double recall(const QString &reference, const QString &spoken)
{
    const QHash<QString, int> expected = wordsOf(reference);
    const QHash<QString, int> heard = wordsOf(spoken);
    qint64 found = 0;
    qint64 total = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        found += std::min(it.value(), heard.value(it.key()));
        total += it.value();
    }
    return total == 0 ? 0 : double(found) / double(total);
}

struct Reading {
    QString spoken; // every sentence and table cell, one per line
    QStringList sentences;
};

Reading read(const QString &path)
{
    const auto extracted = extractFile(QUrl::fromLocalFile(path));
    EXPECT_TRUE(extracted) << path.toStdString();
    Reading reading;
    if (!extracted)
        return reading;
    for (const AnnotatedSentence &sentence : annotate(extracted->text)) {
        if (sentence.table) {
            QStringList cells = sentence.table->headers;
            for (const QStringList &row : sentence.table->rows)
                cells += row;
            reading.spoken += cells.join(u'\n') + u'\n';
            continue;
        }
        reading.sentences.append(sentence.text);
        reading.spoken += sentence.text + u'\n';
    }
    return reading;
}

// Markup of each format that a listener must never hear.
void expectNoMarkup(const Reading &reading, const QString &pattern)
{
    const QRegularExpression markup(pattern);
    for (const QString &sentence : reading.sentences)
        EXPECT_FALSE(markup.match(sentence).hasMatch()) << sentence.toStdString();
}

// Tags, comments and references; an address in angle brackets is text.
const QString htmlMarkup = u"<[a-zA-Z][a-zA-Z0-9]*(\\s|/?>)|</[a-zA-Z]|<!|<\\?|-->|&[a-zA-Z]+;|&#[0-9]"_qs;
// Escapes of the prepared text, RTF control words, and bullets with no text of their own.
const QString documentMarkup = u"\\\\[\\[\\]*_`#<&]|\\{\\\\|\\\\par\\b|^\\W*[\u2022\u25E6\u25AA]\\W*$"_qs;

// Link, image and reference brackets, footnote markers, fence lines, rules and setext
// underlines, reference definitions, code-span backticks and strong emphasis markers.
const QString markdownMarkup
    = u"\\]\\(|\\]\\[|\\[\\^|!\\[|^\\s*(```|~~~)|^\\s*([-=*_]\\s*){3,}$|^\\[[^\\]]+\\]:\\s|`[^`]+`|\\*\\*\\w"_qs;

class RealDocument : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(manPage) || !QFile::exists(w3mManual))
            GTEST_SKIP() << "Debian's packaged documentation is not installed (tar's man page, w3m's manual)";
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        return oravel::test::writtenFile(dir, name, bytes);
    }

    QTemporaryDir dir;
};

// groff puts the running footer 9 % from the bottom of every page; pdftotext gives the text of
// the pages without their top and bottom eighths, where the running lines stand.
TEST_F(RealDocument, manPageAsPdf)
{
    const QString pdf = write(u"tar.pdf"_qs, run(u"groff"_qs, { u"-man"_qs, u"-Tpdf"_qs }, manSource()));
    const Reading reading = read(pdf);
    // A4: 595 by 842 points.
    const QString body = QString::fromUtf8(run(u"pdftotext"_qs,
        { u"-x"_qs, u"0"_qs, u"-y"_qs, u"105"_qs, u"-W"_qs, u"595"_qs, u"-H"_qs, u"632"_qs, pdf, u"-"_qs }));
    EXPECT_GE(recall(body, reading.spoken), minimumRecall);
    expectNoMarkup(reading, documentMarkup);
    // The footer's date is read on no page, the manual's own words once at most.
    const QString footer = QString::fromUtf8(run(u"pdftotext"_qs,
                                                 { u"-f"_qs, u"2"_qs, u"-l"_qs, u"2"_qs, u"-y"_qs, u"760"_qs,
                                                     u"-W"_qs, u"595"_qs, u"-H"_qs, u"20"_qs, pdf, u"-"_qs }))
                               .simplified();
    ASSERT_FALSE(footer.isEmpty());
    EXPECT_FALSE(reading.spoken.contains(footer.section(u' ', 1, 3))) << footer.toStdString();
}

TEST_F(RealDocument, manPageAsHtml)
{
    const QString html = write(u"tar.html"_qs, run(u"groff"_qs, { u"-man"_qs, u"-Thtml"_qs }, manSource()));
    const Reading reading = read(html);
    const QString dump = QString::fromUtf8(run(u"w3m"_qs, { u"-dump"_qs, u"-T"_qs, u"text/html"_qs, html }));
    EXPECT_GE(recall(dump, reading.spoken), minimumRecall);
    expectNoMarkup(reading, htmlMarkup);
}

// w3m's manual holds comments around table rows and indented source.
TEST_F(RealDocument, w3mManual)
{
    const Reading reading = read(w3mManual);
    const QString dump
        = QString::fromUtf8(run(u"w3m"_qs, { u"-dump"_qs, u"-T"_qs, u"text/html"_qs, w3mManual }));
    EXPECT_GE(recall(dump, reading.spoken), minimumRecall);
    expectNoMarkup(reading, htmlMarkup);
}

TEST_F(RealDocument, manPageAsRtf)
{
    const QByteArray source = manSource();
    const QString rtf = write(
        u"tar.rtf"_qs, run(u"pandoc"_qs, { u"-s"_qs, u"-f"_qs, u"man"_qs, u"-t"_qs, u"rtf"_qs }, source));
    const Reading reading = read(rtf);
    const QString plain
        = QString::fromUtf8(run(u"pandoc"_qs, { u"-f"_qs, u"man"_qs, u"-t"_qs, u"plain"_qs }, source));
    EXPECT_GE(recall(plain, reading.spoken), minimumRecall);
    expectNoMarkup(reading, documentMarkup);
}

// READMEs as the packages ship them: zstd's (badges that link, by reference; reference links;
// tables of images and of inline Markdown) and two of espeak-ng's guides (fenced and indented
// code with <placeholders>, setext underlines, tables of code spans). Every sentence and every
// table cell is checked for markup.
TEST_F(RealDocument, markdownReadmes)
{
    const QString documents[]
        = { u"/usr/share/doc/zstd/README.md.gz"_qs, u"/usr/share/doc/espeak-ng/docs/add_language.md.gz"_qs,
              u"/usr/share/doc/espeak-ng/docs/dictionary.md.gz"_qs };
    const QRegularExpression markup(markdownMarkup);
    for (const QString &document : documents) {
        if (!QFile::exists(document))
            GTEST_SKIP() << document.toStdString()
                         << " is not installed: scripts/install-deps installs its package";
        const QString name = document.section(u'/', -3).replace(u'/', u'-').chopped(3);
        const QString markdown = write(name, run(u"gzip"_qs, { u"-dc"_qs, document }));
        const Reading reading = read(markdown);
        const QString plain = QString::fromUtf8(
            run(u"pandoc"_qs, { u"-f"_qs, u"gfm"_qs, u"-t"_qs, u"plain"_qs, u"--wrap=none"_qs, markdown }));
        EXPECT_GE(recall(plain, reading.spoken), minimumRecall) << name.toStdString();
        for (const QString &line : reading.spoken.split(u'\n'))
            EXPECT_FALSE(markup.match(line).hasMatch()) << name.toStdString() << ": " << line.toStdString();
    }
}

} // namespace
