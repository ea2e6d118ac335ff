#include "ConversionSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace oravel::test {

QStringList blocksOf(const QString &text)
{
    static const QRegularExpression blankLine(QStringLiteral("\\n[ \\t]*(?=\\n)"));
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    QStringList blocks;
    for (const QString &block :
        QString(text).replace(blankLine, QStringLiteral("\n\n")).split(QStringLiteral("\n\n"))) {
        QStringList lines;
        for (const QString &line : block.split(u'\n')) {
            const QString cleaned = line.trimmed().replace(spaces, QStringLiteral(" "));
            if (!cleaned.isEmpty())
                lines.append(cleaned);
        }
        if (!lines.isEmpty())
            blocks.append(lines.join(u'\n'));
    }
    return blocks;
}

QString marker(const char *id, const char *text)
{
    return TextPipeline::imageSlotMarker(QString::fromUtf8(id), QString::fromUtf8(text));
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << name.toStdString();
    return file.fileName();
}

} // namespace oravel::test
