// Documents that are mostly pictures: a sentence, `count` images with no text
// between them, a sentence. Header-only: the placement benchmark builds them too.
#pragma once

#include "../docx-engine/DocxTestPackage.h"

#include <QByteArray>
#include <QString>

namespace oravel::test {

inline const QString sentenceBeforePictures = QStringLiteral("Before the pictures.");
inline const QString sentenceAfterPictures = QStringLiteral("After the pictures.");

inline QString htmlWithPictures(int count)
{
    QString page = QStringLiteral("<p>") + sentenceBeforePictures + QStringLiteral("</p>");
    for (int i = 0; i < count; ++i)
        page += QStringLiteral("<img src=\"p%1.png\">").arg(i);
    return page + QStringLiteral("<p>") + sentenceAfterPictures + QStringLiteral("</p>");
}

inline QString markdownWithPictures(int count)
{
    QString text = sentenceBeforePictures + QStringLiteral("\n\n");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("![](p%1.png)\n").arg(i);
    return text + u'\n' + sentenceAfterPictures + u'\n';
}

// One picture part, shown `count` times.
inline QByteArray wordWithPictures(int count)
{
    using namespace docx;
    std::string body = paragraph(sentenceBeforePictures.toStdString());
    for (int i = 0; i < count; ++i)
        body += "<w:p>" + picture("rId1") + "</w:p>";
    body += paragraph(sentenceAfterPictures.toStdString());
    return QByteArray::fromStdString(docxPackage(PackageParts { .body = body,
        .relationships = relationship("rId1", "media/image1.png"),
        .extra = { { .name = "word/media/image1.png", .data = "PNG" } } }));
}

} // namespace oravel::test
