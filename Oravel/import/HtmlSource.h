#pragma once

#include "import/ForwardFinder.h"

#include <QString>
#include <QStringView>

// The first passes over HTML source: what is never text goes, and white space becomes what
// a browser shows, before any pass writes line structure of its own.
namespace oravel::TextPipeline {

// Finds where a comment ("<!--…-->"), declaration ("<!DOCTYPE …>"), processing instruction
// ("<?…?>") or CDATA section ends. Asked at positions that only move forward, it reads each
// part of the text once, however many of them lack an end.
class MarkupDeclarations {
public:
    explicit MarkupDeclarations(QStringView text);

    // The end of the one that starts at `at`; -1 when none starts there or it has no end.
    [[nodiscard]] qsizetype endOf(qsizetype at);

private:
    QStringView text;
    ForwardFinder commentEnd;
    ForwardFinder instructionEnd;
    ForwardFinder cdataEnd;
    ForwardFinder tagEnd;
};

// Comments, declarations, processing instructions and CDATA sections removed; a text
// without them comes back as the same string.
[[nodiscard]] QString withoutMarkupDeclarations(const QString &html);

// Outside pre elements, every run of HTML white space (space, tab, CR, LF, FF) is one space:
// indentation and line breaks of the source are not text. White space before the ">" of an end
// tag goes ("</P\n>" is "</P>", as generators of manuals write it).
[[nodiscard]] QString collapsedHtmlWhiteSpace(const QString &html);

} // namespace oravel::TextPipeline
