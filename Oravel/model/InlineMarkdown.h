#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QtGlobal>
#include <optional>

namespace oravel {

// One stretch of an attributed text with the same presentation and link.
struct AttributedRun {
    qsizetype start = 0;
    qsizetype length = 0;
    quint64 intent = 0;
    std::optional<QUrl> link;

    friend bool operator==(const AttributedRun &, const AttributedRun &) = default;
};

// Characters of a text with its inline markup turned into runs; the runs
// cover the characters without gaps, in order.
struct AttributedText {
    QString characters;
    QList<AttributedRun> runs;
};

// A reader of inline Markdown only (CommonMark inlines plus strikethrough):
// block syntax such as "# x", "> x", "1. x" or "[a]: b" stays text, and
// whitespace is kept as written.
// Run intents are the bits of TranscriptRun::Intent.
namespace InlineMarkdown {

[[nodiscard]] AttributedText read(QStringView markdown);

// Whether the character at `at` could start inline syntax, so that it needs a backslash
// to stand for itself.
[[nodiscard]] bool startsInlineSyntax(QStringView text, qsizetype at);

// The text with a backslash before each such character: reading it gives `text` back.
[[nodiscard]] QString literal(QStringView text);

} // namespace InlineMarkdown
} // namespace oravel
