#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace oravel {

// Plain text of an RTF document: paragraphs and line breaks become line feeds, table cells
// are separated by tabs and rows end with a line feed; fonts, styles, pictures and other
// destinations are skipped. Nothing when the data is not RTF or nests groups too deeply.
class RtfReader {
public:
    static constexpr int maximumGroupDepth = 512;

    static std::optional<QString> plainText(const QByteArray &rtf);
};

} // namespace oravel
