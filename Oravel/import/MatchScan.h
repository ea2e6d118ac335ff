#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>

namespace oravel {

// Walks the text once, as a global search for a pattern would: wherever matchAt(position)
// gives the end of a (non-empty) match, the text before it is copied to `output`,
// apply(start, end) writes what stands for the match, and the walk goes on after it.
template <typename MatchAt, typename Apply>
void scanMatches(QStringView text, QString &output, MatchAt matchAt, Apply apply)
{
    qsizetype cursor = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const qsizetype end = matchAt(at);
        if (end <= at)
            continue;
        output += text.sliced(cursor, at - cursor);
        apply(at, end);
        cursor = end;
        at = end - 1;
    }
    output += text.sliced(cursor);
}

} // namespace oravel
