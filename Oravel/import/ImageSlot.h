#pragma once

#include "import/ImagePipeline.h"
#include "model/RawValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace oravel::ImagePipeline {

// The kind of document an image came from; stored by its name.
enum class Source { html, markdown, epub, pdf, imageFile, clipboard, unknown };

// Where an alternative text came from; the order is the order of preference, best first.
enum class AltSource {
    htmlAlt = 0,
    figcaption,
    markdownAlt,
    epubDescription,
    pdfAlt,
    iptcCaption,
    exifDescription
};

enum class DiscardReason {
    explicitEmptyAlt,
    presentationRole,
    ariaHidden,
    tooSmall,
    extremeAspectRatio,
    decorativeFilename
};

// The text is absent when the document had no such attribute, empty when it had an empty one.
struct AltCandidate {
    AltSource source = AltSource::htmlAlt;
    std::optional<QString> text;

    friend bool operator==(const AltCandidate &, const AltCandidate &) = default;
};

// One image found in imported content.
struct ImageSlot {
    QString id;
    Source source = Source::unknown;
    std::optional<QString> src;
    QList<AltCandidate> altCandidates;
    std::optional<QString> role;
    bool ariaHidden = false;
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;
    Context context;
    std::optional<QByteArray> imageData;

    friend bool operator==(const ImageSlot &, const ImageSlot &) = default;
};

// What the local rules make of a slot.
struct Classification {
    enum class Kind { discarded, validAlt, needsResolution };

    Kind kind = Kind::needsResolution;
    DiscardReason reason = DiscardReason::explicitEmptyAlt; // discarded
    QString spoken; // validAlt: the label read aloud
    QString alt; // validAlt: the chosen text, trimmed
    AltSource source = AltSource::htmlAlt; // validAlt

    static Classification discarded(DiscardReason reason) { return { Kind::discarded, reason, {}, {}, {} }; }
    static Classification validAlt(QString spoken, QString alt, AltSource source)
    {
        return { Kind::validAlt, {}, std::move(spoken), std::move(alt), source };
    }
    static Classification needsResolution() { return {}; }

    friend bool operator==(const Classification &, const Classification &) = default;
};

[[nodiscard]] QString rawValue(Source source);
[[nodiscard]] QString rawValue(DiscardReason reason);
[[nodiscard]] size_t qHash(Source source, size_t seed = 0);
[[nodiscard]] size_t qHash(DiscardReason reason, size_t seed = 0);

} // namespace oravel::ImagePipeline

namespace oravel {

template <> struct EnumCases<ImagePipeline::Source> {
    using S = ImagePipeline::Source;
    static constexpr std::array all { S::html, S::markdown, S::epub, S::pdf, S::imageFile, S::clipboard,
        S::unknown };
};

template <> struct EnumCases<ImagePipeline::AltSource> {
    using A = ImagePipeline::AltSource;
    static constexpr std::array all { A::htmlAlt, A::figcaption, A::markdownAlt, A::epubDescription,
        A::pdfAlt, A::iptcCaption, A::exifDescription };
};

template <> struct EnumCases<ImagePipeline::DiscardReason> {
    using D = ImagePipeline::DiscardReason;
    static constexpr std::array all { D::explicitEmptyAlt, D::presentationRole, D::ariaHidden, D::tooSmall,
        D::extremeAspectRatio, D::decorativeFilename };
};

} // namespace oravel
