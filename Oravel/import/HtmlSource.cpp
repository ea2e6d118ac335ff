#include "import/HtmlSource.h"

#include "import/HtmlToText.h"
#include "model/UnicodeText.h"

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;
using UnicodeText::isAsciiLetter;

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

qsizetype endAfter(ForwardFinder &terminator, qsizetype from)
{
    const qsizetype at = terminator.next(from);
    return at < 0 ? -1 : at + terminator.size();
}

// Whether the text before `at` is "</" and a tag name.
bool endsEndTagName(QStringView text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && text[start - 1].unicode() < 128 && text[start - 1].isLetterOrNumber())
        --start;
    return start < at && start >= 2 && text[start - 1] == u'/' && text[start - 2] == u'<';
}

} // namespace

MarkupDeclarations::MarkupDeclarations(QStringView text)
    : text(text)
    , commentEnd(text, u"-->"_s, Qt::CaseSensitive)
    , instructionEnd(text, u"?>"_s, Qt::CaseSensitive)
    , cdataEnd(text, u"]]>"_s, Qt::CaseSensitive)
    , tagEnd(text, u">"_s, Qt::CaseSensitive)
{
}

qsizetype MarkupDeclarations::endOf(qsizetype at)
{
    const QStringView rest = text.sliced(at);
    if (rest.size() < 2 || rest[0] != u'<')
        return -1;
    if (rest[1] == u'?')
        return endAfter(instructionEnd, at + 2);
    if (rest[1] != u'!')
        return -1;
    // "<!-->" and "<!--->" are empty comments.
    if (rest.startsWith(u"<!--"))
        return endAfter(commentEnd, at + 2);
    if (rest.startsWith(u"<![CDATA["))
        return endAfter(cdataEnd, at + 9);
    if (rest.size() > 2 && isAsciiLetter(rest[2]))
        return endAfter(tagEnd, at + 3);
    return -1;
}

QString withoutMarkupDeclarations(const QString &html)
{
    const QStringView text(html);
    MarkupDeclarations declarations(text);
    QString out;
    qsizetype kept = 0;
    bool changed = false;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        // Tags are most of what starts with "<".
        if (at + 1 < text.size() && text[at + 1] != u'!' && text[at + 1] != u'?')
            continue;
        const qsizetype end = declarations.endOf(at);
        if (end < 0)
            continue;
        if (!changed)
            out.reserve(text.size());
        changed = true;
        out += text.sliced(kept, at - kept);
        kept = end;
        at = end - 1;
    }
    if (!changed)
        return html;
    out += text.sliced(kept);
    return out;
}

QString collapsedHtmlWhiteSpace(const QString &html)
{
    const QStringView text(html);
    QString out;
    qsizetype kept = 0;
    bool changed = false;
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (c.unicode() > u' ' && c != u'<') {
            ++at;
            continue;
        }
        if (c == u'<' && at + 1 < text.size() && (text[at + 1] == u'p' || text[at + 1] == u'P')
            && startsTag(text, at, u"pre")) {
            // Everything up to the element's end keeps its lines and indentation.
            const qsizetype close = text.indexOf(u"</pre", at + 4, Qt::CaseInsensitive);
            at = close < 0 ? text.size() : close;
            continue;
        }
        if (!isHtmlSpace(c)) {
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        while (end < text.size() && isHtmlSpace(text[end]))
            ++end;
        // "</p\n>" is the end tag "</p>".
        const bool inEndTag = end < text.size() && text[end] == u'>' && endsEndTagName(text, at);
        if (end == at + 1 && c == u' ' && !inEndTag) {
            at = end;
            continue;
        }
        if (!changed)
            out.reserve(text.size());
        changed = true;
        out += text.sliced(kept, at - kept);
        if (!inEndTag)
            out += u' ';
        kept = at = end;
    }
    if (!changed)
        return html;
    out += text.sliced(kept);
    return out;
}

} // namespace oravel::TextPipeline
