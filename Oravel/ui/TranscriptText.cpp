/*
 * Produces the strings that transcript rows show. Stored runs and inline Markdown both end in one
 * function that wraps escaped text in a styled span and, where allowed, an anchor. Plain text is
 * only escaped, while code and callout texts are returned unescaped, so whoever displays them must
 * treat them as plain text or pass them on for styling.
 */
#include "ui/TranscriptText.h"

#include "model/InlineMarkdown.h"
#include "ui/MarkdownTranscript.h"

#include <QRegularExpression>
#include <QStringList>

namespace oravel {

namespace {

QString cssColor(const QColor &color)
{
    // The short form has no alpha channel, so translucent colours need the rgba form. The opaque
    // accent 245, 158, 11 becomes #f59e0b.
    return color.alpha() == 255 ? color.name(QColor::HexRgb)
                                : QStringLiteral("rgba(%1,%2,%3,%4)")
                                      .arg(color.red())
                                      .arg(color.green())
                                      .arg(color.blue())
                                      .arg(color.alphaF());
}

QString escaped(const QString &text)
{
    // Escaping comes first, otherwise the inserted break tags would be escaped too. A line break
    // between "a<b" and "c" gives "a&lt;b<br>c".
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString styledPiece(const QString &text, quint64 intent, const std::optional<QUrl> &link, bool highlighted,
    const ThemeColors &colors)
{
    QString css;
    if (intent & TranscriptRun::code) {
        css += QLatin1String("font-family:monospace;");
        // Highlighted code omits its own background and keeps only the monospace font.
        if (!highlighted)
            css += QLatin1String("background-color:") + cssColor(colors.surface) + QLatin1Char(';');
    }
    // The highlight colour wins over the link colour, so a highlighted link reads like the text
    // around it.
    if (highlighted)
        css += QLatin1String("color:") + cssColor(colors.highlightText) + QLatin1Char(';');
    else if (link)
        css += QLatin1String("color:") + cssColor(colors.accent) + QLatin1Char(';');
    if (intent & TranscriptRun::emphasized)
        css += QLatin1String("font-style:italic;");
    if (intent & TranscriptRun::stronglyEmphasized)
        css += QLatin1String("font-weight:bold;");
    // Both branches set the same CSS property, so a struck-out link keeps its line and other links
    // lose their underline.
    if (intent & TranscriptRun::strikethrough)
        css += QLatin1String("text-decoration:line-through;");
    else if (link)
        css += QLatin1String("text-decoration:none;");

    QString piece = css.isEmpty() ? escaped(text)
                                  : QLatin1String("<span style=\"") + css + QLatin1String("\">")
            + escaped(text) + QLatin1String("</span>");
    // A link with another scheme keeps its colour but gets no anchor. The address is HTML-escaped
    // as well as URL-encoded, since an ampersand in a query would otherwise be read as markup.
    if (link && TranscriptText::isOpenableLink(*link)) {
        piece = QLatin1String("<a href=\"") + link->toString(QUrl::FullyEncoded).toHtmlEscaped()
            + QLatin1String("\">") + piece + QLatin1String("</a>");
    }
    return piece;
}

} // namespace

bool TranscriptText::isOpenableLink(const QUrl &url)
{
    // QUrl stores schemes in lower case, so exact comparison suffices. A relative address has an
    // empty scheme and is refused.
    const QString scheme = url.scheme();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("mailto"));
}

QString TranscriptText::styledRuns(
    const QList<TranscriptRun> &runs, bool highlighted, const ThemeColors &colors)
{
    QString out;
    for (const TranscriptRun &run : runs)
        out += styledPiece(run.text, run.intent, run.link, highlighted, colors);
    return out;
}

QString TranscriptText::styledInline(const QString &markdown, bool highlighted, const ThemeColors &colors)
{
    static const QRegularExpression image(QStringLiteral("!\\[([^\\]]*)\\]\\([^)]*\\)"));
    QString text = markdown;
    // Images are replaced before the Markdown is read, so "![Chart](a.png) up" is parsed as "Chart
    // up".
    text.replace(image, QStringLiteral("\\1"));
    const AttributedText attributed = InlineMarkdown::read(text);
    QString out;
    for (const AttributedRun &run : attributed.runs) {
        out += styledPiece(
            attributed.characters.sliced(run.start, run.length), run.intent, run.link, highlighted, colors);
    }
    return out;
}

QString TranscriptText::styledPlain(const QString &text)
{
    return escaped(text);
}

QString TranscriptText::codeText(const QList<Sentence> &sentences)
{
    QStringList texts;
    texts.reserve(sentences.size());
    for (const Sentence &sentence : sentences)
        texts.append(sentence.text);
    // A sentence can hold several lines, so all are joined and split again to test each line for a
    // fence.
    QStringList lines = texts.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    // Matching the start also removes an opening fence that names a language.
    lines.removeIf([](const QString &line) { return line.trimmed().startsWith(QLatin1String("```")); });
    return lines.join(QLatin1Char('\n')).trimmed();
}

QString TranscriptText::imageDescriptionText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The test ignores case, but the cut of six characters is made in the original text, so
    // "Image: A Cat" keeps its capitals.
    if (trimmed.toLower().startsWith(QLatin1String("image:")))
        return trimmedOfSpaces(trimmed.sliced(6));
    return trimmed;
}

QString TranscriptText::calloutRowText(const Sentence &sentence, bool isImage)
{
    if (isImage)
        return imageDescriptionText(sentence.text);
    const QString trimmed = sentence.text.trimmed();
    if (!trimmed.contains(QLatin1Char('|')))
        return trimmed;
    QStringList cells;
    // Outer bars produce empty pieces that are skipped: "| A | B |" yields the cells A and B.
    for (const QString &piece : trimmed.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString cell = trimmedOfSpaces(piece);
        if (!cell.isEmpty())
            cells.append(cell);
    }
    // A row such as "|---|:--:|" has only dashes, colons and spaces in its cells and carries no
    // content to show.
    const bool separatorRow = std::ranges::all_of(cells, [](const QString &cell) {
        return std::ranges::all_of(cell,
            [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char(' '); });
    });
    if (cells.isEmpty() || separatorRow)
        return {};
    return cells.join(QStringLiteral(" \u2022 "));
}

} // namespace oravel
