#include "import/LiteralText.h"

#include "model/InlineMarkdown.h"

namespace oravel::TextPipeline {

QString literalDocumentText(QStringView text, HeadingMarks marks)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (lineStart && c == u'*' && i + 1 < text.size() && text[i + 1] == u' ') {
            // A "* " list marker.
            out += c;
            lineStart = false;
            continue;
        }
        if (InlineMarkdown::startsInlineSyntax(text, i)
            || (lineStart && c == u'#' && marks == HeadingMarks::text))
            out += u'\\';
        out += c;
        lineStart = c == u'\n' || (lineStart && (c == u' ' || c == u'\t'));
    }
    return out;
}

} // namespace oravel::TextPipeline
