#pragma once

#include <QString>
#include <QStringView>

namespace oravel {

// Finds the next occurrence of a fixed text at or after a position. The answer is kept, so a
// scan whose positions only move forward searches each part of the text once: patterns that
// a regular expression would retry from every start stay linear in the text's length.
class ForwardFinder {
public:
    ForwardFinder(QStringView text, QString needle, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive)
        : text(text)
        , needle(std::move(needle))
        , sensitivity(sensitivity)
    {
    }

    // -1 when there is none. A position before an earlier one is answered by a search of its own.
    qsizetype next(qsizetype from)
    {
        if (from < lastFrom)
            return text.indexOf(needle, from, sensitivity);
        lastFrom = from;
        if (found == notFound || (found != unknown && found >= from))
            return found;
        found = text.indexOf(needle, from, sensitivity);
        return found;
    }

    [[nodiscard]] qsizetype size() const { return needle.size(); }

private:
    static constexpr qsizetype unknown = -2;
    static constexpr qsizetype notFound = -1;

    QStringView text;
    QString needle;
    Qt::CaseSensitivity sensitivity;
    qsizetype found = unknown;
    qsizetype lastFrom = 0;
};

} // namespace oravel
