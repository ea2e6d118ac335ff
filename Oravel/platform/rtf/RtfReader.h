#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace oravel {

// Plain text of an RTF document as prepared text: paragraphs are separated by an empty line
// and line breaks become line feeds; list items start with "• " or their number ("1. "),
// paragraphs with an outline level or a heading style become "#" heading lines; table cells
// are separated by tabs and rows end with a line feed. Fonts, pictures and other
// destinations are skipped. Nothing when the data is not RTF or nests groups too deeply.
class RtfReader {
public:
    static constexpr int maximumGroupDepth = 512;

    static std::optional<QString> plainText(const QByteArray &rtf);
};

} // namespace oravel
