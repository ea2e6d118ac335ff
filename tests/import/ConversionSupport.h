#pragma once

#include "import/ImagePlacement.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

namespace oravel::test {

// The text's paragraphs: split at blank lines, each line trimmed and runs of spaces made one.
QStringList blocksOf(const QString &text);

// The marker a slot with this id and text stands as.
QString marker(const char *id, const char *text);

QByteArray pngBytes(int width, int height);

// The path of a new file `name` in the folder, holding the bytes.
QString writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

} // namespace oravel::test
