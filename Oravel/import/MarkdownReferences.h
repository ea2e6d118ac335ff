#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

namespace oravel::TextPipeline {

// The link reference definitions and footnotes of a Markdown text, and the rewriting of its
// lines by them: "[text][label]", "[text][]" and "[label]" become inline links to the
// definition's destination (so the reading's inline reader gives "text"), and the markers of
// defined footnotes ("[^1]") go. Brackets inside code spans are left alone.
class MarkdownReferences {
public:
    struct Definition {
        QString label;
        QString destination; // as an inline link writes it between "<" and ">"
    };
    struct Footnote {
        QString label;
        QString text;
    };

    // "[label]: destination" with an optional title; none for any other line.
    [[nodiscard]] static std::optional<Definition> definition(QStringView line);
    // "[^label]: text"; none for any other line.
    [[nodiscard]] static std::optional<Footnote> footnote(QStringView line);

    // The first definition of a label counts.
    void add(const Definition &definition);
    void addFootnote(const QString &label);
    [[nodiscard]] bool isEmpty() const { return m_destinations.isEmpty() && m_footnotes.isEmpty(); }

    // The line with its references resolved; none when nothing in it changes.
    [[nodiscard]] std::optional<QString> rewritten(QStringView line) const;

private:
    class LineRewriter;

    [[nodiscard]] std::optional<QString> destination(QStringView label) const;
    [[nodiscard]] bool hasFootnote(QStringView label) const;

    QHash<QString, QString> m_destinations; // by label key
    QSet<QString> m_footnotes; // label keys
};

} // namespace oravel::TextPipeline
