#pragma once

#include <QStringView>

// Raw HTML tags as CommonMark reads them inside Markdown: one grammar for the
// block pass that removes tags and for inline spans, so a tag one accepts the
// other does too. Indices are into `s`; -1 means "no tag here".
namespace oravel::HtmlTagSyntax {

// Space, tab, line feed, line tabulation, form feed and carriage return.
[[nodiscard]] bool isTagSpace(QChar c);
[[nodiscard]] qsizetype skipTagSpace(QStringView s, qsizetype from);
// Where a tag name starting at `from` ends: ASCII letters, digits and '-', led by a letter.
[[nodiscard]] qsizetype tagNameEnd(QStringView s, qsizetype from);
// From just past an open tag's name: just past the '>' (or "/>") that ends its attributes.
[[nodiscard]] qsizetype openTagEnd(QStringView s, qsizetype afterName);
// From just past a closing tag's name: just past its '>'.
[[nodiscard]] qsizetype closingTagEnd(QStringView s, qsizetype afterName);

} // namespace oravel::HtmlTagSyntax
