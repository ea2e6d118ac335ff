// Prints the prepared text of one document, as a reading would get it: the whole-process
// side of the comparisons with command-line converters (bench/*_vs_*.sh).
//   oravel-extract FILE
#include "import/TextPipelineExtraction.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: oravel-extract FILE\n");
        return 2;
    }
    const auto extracted
        = oravel::TextPipeline::extractFile(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    if (!extracted) {
        std::fprintf(stderr, "oravel-extract: the file could not be read\n");
        return 1;
    }
    const QByteArray text = extracted->text.toUtf8();
    return std::fwrite(text.data(), 1, text.size(), stdout) == static_cast<size_t>(text.size()) ? 0 : 1;
}
