/*
 * Finds where HTML tags end by scanning forward through a string view. The functions take and
 * return positions: the caller first finds the end of the tag name, then passes it on to the scan
 * for an opening or a closing tag. A result is the position just past the matched part, or -1 when
 * the syntax does not fit or the text ends too early.
 */
#include "model/HtmlTagSyntax.h"

#include "model/UnicodeText.h"

namespace oravel::HtmlTagSyntax {

using UnicodeText::isAsciiAlnum;
using UnicodeText::isAsciiLetter;

namespace {

bool startsAttributeName(QChar c)
{
    return isAsciiLetter(c) || c == u'_' || c == u':';
}

bool isAttributeNameCharacter(QChar c)
{
    return isAsciiAlnum(c) || c == u'_' || c == u'.' || c == u':' || c == u'-';
}

bool endsUnquotedValue(QChar c)
{
    return isTagSpace(c) || c == u'"' || c == u'\'' || c == u'=' || c == u'<' || c == u'>' || c == u'`';
}

// From the first character of an attribute's value: just past the value.
qsizetype attributeValueEnd(QStringView s, qsizetype q)
{
    if (q >= s.size())
        return -1;
    if (s[q] == u'"' || s[q] == u'\'') {
        // The value ends only at the same quote character, so "it's" in double quotes stays whole.
        const qsizetype close = s.indexOf(s[q], q + 1);
        return close < 0 ? -1 : close + 1;
    }
    const qsizetype start = q;
    while (q < s.size() && !endsUnquotedValue(s[q]))
        ++q;
    // An unquoted value needs at least one character. A slash does not end it, so in <a b=c/> the
    // value is "c/".
    return q == start ? -1 : q;
}

} // namespace

bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

qsizetype skipTagSpace(QStringView s, qsizetype from)
{
    while (from < s.size() && isTagSpace(s[from]))
        ++from;
    return from;
}

qsizetype tagNameEnd(QStringView s, qsizetype from)
{
    if (from >= s.size() || !isAsciiLetter(s[from]))
        return -1;
    while (from < s.size() && (isAsciiAlnum(s[from]) || s[from] == u'-'))
        ++from;
    return from;
}

qsizetype openTagEnd(QStringView s, qsizetype afterName)
{
    qsizetype q = afterName;
    for (;;) {
        const qsizetype spaced = skipTagSpace(s, q);
        // For <br/> with the name ending at 3, the slash at 3 and the bracket at 4 give 5.
        if (spaced < s.size() && s[spaced] == u'>')
            return spaced + 1;
        if (spaced + 1 < s.size() && s[spaced] == u'/' && s[spaced + 1] == u'>')
            return spaced + 2;
        // An attribute needs space before it.
        if (spaced == q || spaced >= s.size() || !startsAttributeName(s[spaced]))
            return -1;
        q = spaced;
        while (q < s.size() && isAttributeNameCharacter(s[q]))
            ++q;
        // The look ahead for an equals sign leaves q at the end of the name. In <input a b> the
        // space after "a" is thus still there to separate the next attribute.
        const qsizetype equals = skipTagSpace(s, q);
        if (equals < s.size() && s[equals] == u'=') {
            q = attributeValueEnd(s, skipTagSpace(s, equals + 1));
            if (q < 0)
                return -1;
        }
    }
}

qsizetype closingTagEnd(QStringView s, qsizetype afterName)
{
    const qsizetype q = skipTagSpace(s, afterName);
    return q < s.size() && s[q] == u'>' ? q + 1 : -1;
}

} // namespace oravel::HtmlTagSyntax
