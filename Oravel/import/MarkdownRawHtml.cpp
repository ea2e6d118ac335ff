#include "import/MarkdownRawHtml.h"

#include "import/HtmlEntities.h"
#include "import/HtmlSource.h"
#include "model/HtmlTagSyntax.h"
#include "model/UnicodeText.h"

#include <array>

namespace oravel::TextPipeline {

namespace {

using UnicodeText::isAsciiDigit;
using UnicodeText::isAsciiLetter;
using UnicodeText::isAsciiPunctuation;

// Closing one of these ends a block: its text does not run into what follows.
bool closesBlock(QStringView name)
{
    static constexpr std::array<QStringView, 20> names { u"p", u"div", u"li", u"h1", u"h2", u"h3", u"h4",
        u"h5", u"h6", u"tr", u"summary", u"details", u"blockquote", u"ul", u"ol", u"table", u"pre",
        u"section", u"dd", u"dt" };
    return std::ranges::any_of(
        names, [&](QStringView known) { return name.compare(known, Qt::CaseInsensitive) == 0; });
}

bool isSpaceOrTabAt(QStringView text, qsizetype at)
{
    return at < text.size() && (text[at] == u' ' || text[at] == u'\t');
}

// "- ", "* ", "+ ", or one to nine digits and ". " or ") ".
bool startsListItem(QStringView line)
{
    if (!line.isEmpty() && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+'))
        return isSpaceOrTabAt(line, 1);
    qsizetype digits = 0;
    while (digits < line.size() && isAsciiDigit(line[digits]))
        ++digits;
    return digits >= 1 && digits <= 9 && digits < line.size()
        && (line[digits] == u'.' || line[digits] == u')') && isSpaceOrTabAt(line, digits + 1);
}

// Unchanged text is not copied as it is passed: only the pieces before a change are, so
// a text without raw HTML or references comes back as the same string.
class RawHtmlDropper {
public:
    explicit RawHtmlDropper(const QString &text)
        : m_text(text)
        , m_s(text)
        , m_declarations(m_s)
    {
    }

    QString run()
    {
        while (m_p < m_s.size()) {
            if ((m_p == 0 || m_s[m_p - 1] == u'\n') && indentedCodeLine())
                continue;
            if (m_lineStart && fencedBlock())
                continue;
            const QChar c = m_s[m_p];
            if (c == u'\\' && m_p + 1 < m_s.size() && isAsciiPunctuation(m_s[m_p + 1]))
                copy(2);
            else if (c == u'`')
                codeSpan();
            else if (c == u'<')
                angle();
            else if (c == u'&')
                entity();
            else if (m_lineStart || c == u'\n')
                copy(1);
            else
                copyText();
        }
        if (!m_changed)
            return m_text;
        m_out += m_s.sliced(m_kept);
        return m_out;
    }

private:
    void copy(qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = m_s[m_p + i];
            m_lineStart = c == u'\n' || (m_lineStart && (c == u' ' || c == u'\t'));
        }
        m_p += n;
    }

    // Inside a line, up to the next character that can start syntax or a line.
    void copyText()
    {
        qsizetype end = m_p + 1;
        while (end < m_s.size()) {
            const QChar c = m_s[end];
            if (c == u'\\' || c == u'`' || c == u'<' || c == u'&' || c == u'\n')
                break;
            ++end;
        }
        m_p = end;
    }

    // The text from m_p to `end` is written as `with`.
    void replace(qsizetype end, QStringView with)
    {
        if (!m_changed)
            m_out.reserve(m_s.size());
        m_out += m_s.sliced(m_kept, m_p - m_kept);
        m_out += with;
        m_p = end;
        m_kept = end;
        m_changed = true;
    }

    qsizetype lineEnd(qsizetype from) const
    {
        const qsizetype end = m_s.indexOf(u'\n', from);
        return end < 0 ? m_s.size() : end + 1;
    }

    // A line of an indented code block: four columns in, after a blank line or another such
    // line, and not inside a list, whose items indent their paragraphs as far. Asked once at the
    // beginning of each line.
    bool indentedCodeLine()
    {
        // Only the line's indentation and first characters are looked at, unless it is code.
        qsizetype columns = 0;
        qsizetype p = m_p;
        for (; p < m_s.size() && (m_s[p] == u' ' || m_s[p] == u'\t'); ++p)
            columns += m_s[p] == u'\t' ? 4 : 1;
        const bool blank = p == m_s.size() || m_s[p] == u'\n' || m_s[p] == u'\r';
        const bool code = !blank && columns >= 4 && (m_inIndentedCode || (m_afterBlank && !m_inList));
        if (!blank && columns < 4)
            m_inList = startsListItem(m_s.sliced(p));
        if (!blank)
            m_inIndentedCode = code;
        m_afterBlank = blank;
        if (code)
            copy(lineEnd(m_p) - m_p);
        return code;
    }

    // A fence (three or more backticks or tildes) and every line up to its closing fence.
    bool fencedBlock()
    {
        const QChar c = m_s[m_p];
        if (c != u'`' && c != u'~')
            return false;
        qsizetype run = 0;
        while (m_p + run < m_s.size() && m_s[m_p + run] == c)
            ++run;
        if (run < 3)
            return false;
        qsizetype end = lineEnd(m_p);
        while (end < m_s.size()) {
            qsizetype q = end;
            while (q < m_s.size() && m_s[q] == u' ')
                ++q;
            qsizetype closing = 0;
            while (q + closing < m_s.size() && m_s[q + closing] == c)
                ++closing;
            end = lineEnd(end);
            if (closing >= run)
                break;
        }
        copy(end - m_p);
        return true;
    }

    // A backtick run and everything up to a run of the same length; a run without one is text.
    void codeSpan()
    {
        qsizetype run = 0;
        while (m_p + run < m_s.size() && m_s[m_p + run] == u'`')
            ++run;
        for (qsizetype q = m_p + run; q < m_s.size();) {
            if (m_s[q] != u'`') {
                ++q;
                continue;
            }
            qsizetype closing = 0;
            while (q + closing < m_s.size() && m_s[q + closing] == u'`')
                ++closing;
            if (closing == run) {
                copy(q + closing - m_p);
                return;
            }
            q += closing;
        }
        copy(run);
    }

    void angle()
    {
        const QStringView rest = m_s.sliced(m_p);
        // Most "<" open a tag or are text: the other forms are tried only after "<!" and "<?".
        const QChar second = rest.size() > 1 ? rest[1] : QChar();
        if (second != u'!' && second != u'?') {
            tag(rest);
            return;
        }
        const qsizetype end = m_declarations.endOf(m_p);
        if (end < 0) {
            copy(1);
            return;
        }
        replace(end, {});
    }

    // An open or closing tag as CommonMark reads raw HTML; anything else stays text.
    void tag(QStringView rest)
    {
        const bool closing = rest.size() > 1 && rest[1] == u'/';
        qsizetype q = closing ? 2 : 1;
        if (q >= rest.size() || !isAsciiLetter(rest[q])) {
            copy(1);
            return;
        }
        const qsizetype nameStart = q;
        q = HtmlTagSyntax::tagNameEnd(rest, q);
        const QStringView name = rest.sliced(nameStart, q - nameStart);
        if (!closing && name.compare(u"img", Qt::CaseInsensitive) == 0) {
            // Images become image slots later.
            copy(1);
            return;
        }
        const qsizetype end
            = closing ? HtmlTagSyntax::closingTagEnd(rest, q) : HtmlTagSyntax::openTagEnd(rest, q);
        if (end < 0) {
            copy(1);
            return;
        }
        if (closing && closesBlock(name))
            replace(m_p + end, u"\n\n");
        else if (name.compare(u"br", Qt::CaseInsensitive) == 0)
            replace(m_p + end, u" ");
        else
            replace(m_p + end, {});
    }

    void entity()
    {
        const DecodedEntity decoded = htmlEntityAt(m_s, m_p);
        if (decoded.length == 0) {
            copy(1);
            return;
        }
        // A character a reference gives is text, never syntax.
        QString text;
        for (QChar c : decoded.text()) {
            if (isAsciiPunctuation(c))
                text += u'\\';
            text += c;
        }
        replace(m_p + decoded.length, text);
        m_lineStart = false;
    }

    const QString &m_text;
    QStringView m_s;
    MarkupDeclarations m_declarations;
    qsizetype m_p = 0;
    qsizetype m_kept = 0; // m_s before this is in m_out
    bool m_changed = false;
    bool m_lineStart = true;
    bool m_afterBlank = true; // the line before was blank, or there was none
    bool m_inList = false; // the last line that was not indented began a list item
    bool m_inIndentedCode = false;
    QString m_out;
};

} // namespace

QString dropMarkdownRawHtml(const QString &markdown)
{
    return RawHtmlDropper(markdown).run();
}

} // namespace oravel::TextPipeline
