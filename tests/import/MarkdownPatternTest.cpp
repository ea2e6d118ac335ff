/*
 * Compares the Markdown image and heading scanner with a regular expression that states the same
 * syntax. byPattern walks the matches in order, copies the text between them, remembers the latest
 * heading and puts a placeholder where an image stood; placeImages then makes the final result.
 * The test feeds random short texts to both ways and wants equal text and equal image slots. A
 * change to the syntax in markdownToText therefore needs the same change in the pattern here.
 */
#include "QtPrinters.h"
#include "import/HtmlToText.h"
#include "import/MarkdownBlocks.h"
#include "import/MarkdownRawHtml.h"
#include "import/MarkdownToText.h"
#include "model/InlineMarkdown.h"
#include "model/UnicodeText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

// The conversion as the pattern itself gives it (quadratic on long inputs, fine on short ones).
ConvertedText byPattern(const QString &text)
{
    // A linked image, "[![alt](image)](link)", is one image.
    static const QString image
        = QStringLiteral("!\\[([^\\]]*)\\]\\(\\s*<?([^)\\s>]+)>?(?:\\s+\"[^\"]*\")?\\s*\\)");
    // This part must stay free of capturing groups: the code below counts on 1 for the heading, 2
    // and 3 for a linked image's alt and address, and 4 and 5 for a plain image's.
    static const QString link = QStringLiteral("\\]\\(\\s*<?[^)\\s>]+>?(?:\\s+\"[^\"]*\")?\\s*\\)");
    // (*ANY) lets ^ and $ see any Unicode line break, "\r" included. The heading comes first and
    // takes its line whole, so an image written inside a heading stays part of that heading's
    // text.
    static const QRegularExpression pattern(QStringLiteral("(*ANY)(?im)^#{1,6}\\s+(.+?)\\s*#*\\s*$|\\[")
            + image + link + u'|' + image + QStringLiteral("|<img\\b[^>]*>"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    QList<PendingImage> images;
    std::optional<QString> heading;
    qsizetype cursor = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(cursor, match.capturedStart() - cursor);
        cursor = match.capturedEnd();
        const QString m = match.captured(0);
        // A group that took no part in the match starts at -1, so this picks out headings. They go
        // to the output unchanged and serve as context for the images that follow.
        if (match.capturedStart(1) >= 0) {
            // Trimming is needed because the group can be forced to take white space: in "#" with
            // three spaces the last space becomes the heading text, and the heading ends up empty.
            heading = UnicodeText::trimSpacesAndTabs(match.captured(1)).toString();
            out += m;
            continue;
        }
        // Read before the append, so the number in the id and in the placeholder is the image's
        // position in the list.
        const qsizetype index = images.size();
        if (m.startsWith(QStringLiteral("![")) || m.startsWith(QStringLiteral("[!["))) {
            const int group = m.startsWith(u'[') ? 2 : 4;
            ImagePipeline::ImageSlot slot;
            slot.id = QStringLiteral("image-") + QString::number(index);
            slot.source = ImagePipeline::Source::markdown;
            slot.src = match.captured(group + 1);
            const QString alt
                = UnicodeText::trimSpacesAndTabs(InlineMarkdown::read(match.captured(group)).characters)
                      .toString();
            // Empty brackets still leave a candidate, one whose text is absent rather than an
            // empty string.
            slot.altCandidates.append(
                { ImagePipeline::AltSource::markdownAlt, alt.isEmpty() ? std::nullopt : std::optional(alt) });
            slot.context.heading = heading;
            images.append({ slot, std::nullopt });
        } else {
            images.append(makePendingImage(m, std::nullopt, index, heading, std::nullopt, std::nullopt));
        }
        out += QStringLiteral("\n\n") + imagePlaceholder(index) + QStringLiteral("\n\n");
    }
    // Text after the last match, or the whole text if nothing matched.
    out += text.mid(cursor);
    return placeImages(out, images);
}

// The scanner must find exactly what the pattern finds; random short texts over the
// characters that matter to it probe the corners of its backtracking.
TEST(MarkdownPattern, scannerAgreesWithThePattern)
{
    // The longer pieces are there because single characters would seldom line up into a whole
    // image or tag.
    const QStringList pieces
        = { QStringLiteral("#"), QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"),
              QStringLiteral("\r"), QStringLiteral("a"), QStringLiteral("!"), QStringLiteral("["),
              QStringLiteral("]"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("<"),
              QStringLiteral(">"), QStringLiteral("\""), QStringLiteral("<img "), QStringLiteral("!["),
              QStringLiteral("[!["), QStringLiteral("]("), QStringLiteral(" #"), QStringLiteral("x.png") };
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261221);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // The upper bound is exclusive: 1 to 15 pieces.
        const int length = int(random.bounded(1, 16));
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(pieces.size())];
        // About a third of the texts get a heading start, which chance alone would rarely put at
        // the beginning.
        if (random.bounded(3) == 0)
            text.insert(0, QStringLiteral("# "));
        // Raw HTML and the block syntax are read before the scan, by the same steps for both.
        const ConvertedText expected = byPattern(markdownBlocksAsText(dropMarkdownRawHtml(text)));
        const ConvertedText actual = markdownToText(text, std::nullopt);
        // replace() edits in place, hence the copy; the escapes keep line breaks and tabs visible
        // in a failure message.
        const std::string shown = QString(text)
                                      .replace(u'\n', QStringLiteral("\\n"))
                                      .replace(u'\r', QStringLiteral("\\r"))
                                      .replace(u'\t', QStringLiteral("\\t"))
                                      .toStdString();
        ASSERT_EQ(actual.text, expected.text) << shown;
        ASSERT_EQ(actual.imageSlots, expected.imageSlots) << shown;
    }
}

} // namespace
