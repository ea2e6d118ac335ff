#include "import/TextCharacters.h"

#include <QTextBoundaryFinder>

namespace oravel::ImagePipeline {

QList<TextCharacter> textCharacters(const QString &text)
{
    QList<TextCharacter> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        const char32_t first = text.at(start).isHighSurrogate() && start + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
            : text.at(start).unicode();
        out.append({ text.mid(start, end - start),
            QChar::isLetter(first) || QChar::category(first) == QChar::Number_Letter, QChar::isNumber(first),
            QChar::isSpace(first) });
        start = end;
    }
    return out;
}

} // namespace oravel::ImagePipeline
