/*
 * Judges an image slot from the data it already carries and ends in one of three results:
 * discarded, spoken from its alternative text, or left for later resolution. classify runs its
 * checks in a fixed order and the first that applies wins, with marks in the markup ahead of
 * alternative text, and alternative text ahead of size and file name. bestAlt picks the text by
 * passing candidates through isJunkAlt, which also compares them with the name sourceFileName
 * takes from the address. Nothing is kept between calls except constant tables built on first use.
 */
#include "import/ImageClassification.h"

#include "import/TextCharacters.h"

#include <QRegularExpression>
#include <algorithm>

namespace oravel::ImagePipeline {

namespace {

QString lettersAndNumbers(const QString &text)
{
    QString out;
    for (const TextCharacter &c : textCharacters(text)) {
        if (c.letter || c.number)
            out += c.text;
    }
    return out;
}

// The file name without its last extension (a leading dot is not an extension).
QString baseName(const QString &name)
{
    // Without a dot the index is -1, so the name comes back whole; "a.tar.gz" gives "a.tar".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

const QList<QRegularExpression> &junkPatterns()
{
    // Patterns are written in lower case because isJunkAlt matches them against lowered text. They
    // are anchored at both ends, so the whole text has to fit: "photo 12" is junk, "photo of a
    // dog" is not. An unanchored entry would reject real descriptions that merely contain such a
    // word.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const char *pattern : {
                 "^(image|photo|photograph|picture|graphic|img|pic|icon|logo|illustration|artwork|thumbnail|"
                 "banner|"
                 "screenshot|untitled|alt text|alternative text|description|caption)([\\s\\-_#]*\\d*)?[.!]?$",
                 "^(img|dsc|dscn|dscf|pxl|mvimg|gopr|dji|photo|image|pic)[\\-_ ]?\\d+$",
                 "^(screenshot|screen shot|capture)[\\s\\-_]+(\\d|at\\b|from\\b|on\\b).*$",
                 "^(image\\s+|photo\\s+)?\\d+\\s*[x×]\\s*\\d+\\s*(px|pixels)?[.!]?$",
                 "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$",
                 "^[0-9a-f]{16,}$",
                 "^\\d{4}[-_]\\d{2}[-_]\\d{2}([ _t]\\d{2}[.:-]?\\d{2}([.:-]?\\d{2})?)?$",
                 "^\\d{8}[_-]\\d{6}$",
             })
            list.append(QRegularExpression(
                QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption));
        return list;
    }();
    return patterns;
}

bool hasImageExtension(const QString &lowered)
{
    static const QStringList extensions = { QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
        QStringLiteral(".png"), QStringLiteral(".gif"), QStringLiteral(".webp"), QStringLiteral(".heic"),
        QStringLiteral(".heif"), QStringLiteral(".svg"), QStringLiteral(".bmp"), QStringLiteral(".tif"),
        QStringLiteral(".tiff"), QStringLiteral(".avif") };
    return std::ranges::any_of(extensions, [&](const QString &e) { return lowered.endsWith(e); });
}

bool namesTheFile(const QString &lowered, const QString &src)
{
    const QString name = sourceFileName(src).toLower();
    const QString base = baseName(sourceFileName(src)).toLower();
    if (lowered == name || lowered == base)
        return true;
    // Compares again with punctuation and spaces removed, so "img beach 01" still matches
    // "IMG-Beach_01.jpg". An empty base is excluded because it would equal any text without
    // letters or digits.
    return !base.isEmpty() && lettersAndNumbers(lowered) == lettersAndNumbers(base);
}

bool isIdentifierToken(const QString &trimmed, const QList<TextCharacter> &chars)
{
    // Looks for generated names: at least 20 characters, no space, nothing but letters, digits,
    // hyphens and underscores, and both a letter and a digit present. "a1b2c3d4-e5f6g7h8i9j0"
    // qualifies with 21 characters, while a long word without digits does not.
    if (trimmed.contains(u' ') || chars.size() < 20)
        return false;
    bool letter = false;
    bool number = false;
    for (const TextCharacter &c : chars) {
        if (!c.letter && !c.number && c.text != QLatin1String("-") && c.text != QLatin1String("_"))
            return false;
        letter |= c.letter;
        number |= c.number;
    }
    return letter && number;
}

std::optional<DiscardReason> sizeRule(const ImageSlot &slot)
{
    const auto &w = slot.pixelWidth;
    const auto &h = slot.pixelHeight;
    if (w && h) {
        const qint64 larger = std::max(*w, *h);
        const qint64 smaller = std::min(*w, *h);
        // The longer side is tested, so a 600 by 1 line is not too small but falls to the ratio
        // rule below.
        if (larger < minimumImageSide)
            return DiscardReason::tooSmall;
        // The sides must be positive before dividing, as a zero side would break the ratio. The
        // limit itself passes: 400 by 50 is exactly 8.0 and stays, 401 by 50 is 8.02 and goes.
        if (*w > 0 && *h > 0 && double(larger) / double(smaller) > maximumAspectRatio)
            return DiscardReason::extremeAspectRatio;
        return std::nullopt;
    }
    // With one side known, the other could still be large, so just 2 pixels or less counts as too
    // small here instead of the 48 used above.
    if ((w && *w < 3) || (h && *h < 3))
        return DiscardReason::tooSmall;
    return std::nullopt;
}

} // namespace

QString sourceFileName(const QString &src)
{
    // The query and fragment are cut off before splitting, so a slash inside them cannot be taken
    // for part of the path. "a/b.png?w=3#t" gives "b.png", "a/b/" gives "b", and a path of slashes
    // alone is returned as it is.
    qsizetype cut = src.size();
    for (QChar stop : { u'?', u'#' }) {
        const qsizetype at = src.indexOf(stop);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    const QString path = src.left(cut);
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? path : pieces.last();
}

bool isJunkAlt(const QString &text, const std::optional<QString> &src)
{
    const QString trimmed = text.trimmed();
    const QString lowered = trimmed.toLower();
    if (trimmed.isEmpty())
        return true;
    // One slash or backslash anywhere is enough to treat the text as an address or path.
    if (lowered.contains(QLatin1String("://")) || lowered.startsWith(QLatin1String("www."))
        || trimmed.contains(u'/') || trimmed.contains(u'\\'))
        return true;
    if (hasImageExtension(lowered))
        return true;
    if (src && namesTheFile(lowered, *src))
        return true;
    if (std::ranges::any_of(
            junkPatterns(), [&](const QRegularExpression &p) { return p.match(lowered).hasMatch(); }))
        return true;
    const QList<TextCharacter> chars = textCharacters(trimmed);
    if (isIdentifierToken(trimmed, chars))
        return true;
    const auto meaningful
        = std::ranges::count_if(chars, [](const TextCharacter &c) { return c.letter || c.number; });
    // Returning here also keeps the division below from meeting an empty list.
    if (meaningful == 0)
        return true;
    // Text made mostly of symbols is junk: "a!!" scores 1/3 and is rejected, "ab!!!" scores
    // exactly 0.4 and is kept.
    return double(meaningful) / double(chars.size()) < 0.4;
}

bool isDecorativeFilename(const QString &src)
{
    const QString name = baseName(sourceFileName(src)).toLower();
    // These two must be the entire base name, so "pixel-art.png" is not caught.
    if (name == QLatin1String("pixel") || name == QLatin1String("1x1"))
        return true;
    static const QStringList decorative = { QStringLiteral("spacer"), QStringLiteral("chevron"),
        QStringLiteral("tracking"), QStringLiteral("tracker"), QStringLiteral("shim"),
        QStringLiteral("blank"), QStringLiteral("divider"), QStringLiteral("separator") };
    QList<TextCharacter> chars = textCharacters(name);
    chars.append(TextCharacter {}); // ends the last token
    QString token;
    for (const TextCharacter &c : chars) {
        if (c.letter || c.number) {
            token += c.text;
            continue;
        }
        // Tokens are compared whole: "nav-chevron-right.svg" matches on its middle token, but
        // "blanket.jpg" does not match "blank". Neighbouring separators yield empty tokens, which
        // are not in the list.
        if (decorative.contains(token))
            return true;
        token.clear();
    }
    return false;
}

QString spokenLabel(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An existing prefix in any letter case is replaced instead of doubled: "IMAGE: a cat" becomes
    // "Image: a cat." The 6 is the length of "image:", and whatever followed it is kept, spacing
    // included.
    QString label = trimmed.toLower().startsWith(QLatin1String("image:"))
        ? QStringLiteral("Image:") + trimmed.mid(6)
        : QStringLiteral("Image: ") + trimmed;
    if (!label.endsWith(u'.') && !label.endsWith(u'!') && !label.endsWith(u'?'))
        label += u'.';
    return label;
}

std::optional<std::pair<QString, AltSource>> bestAlt(const ImageSlot &slot)
{
    QList<AltCandidate> candidates = slot.altCandidates;
    // Preference is the numeric order of AltSource, so reordering that enum changes which text is
    // spoken. The stable sort keeps candidates of the same source in the order they were found.
    std::ranges::stable_sort(candidates, {}, [](const AltCandidate &c) { return int(c.source); });
    for (const AltCandidate &candidate : candidates) {
        if (!candidate.text)
            continue;
        const QString trimmed = candidate.text->trimmed();
        if (!trimmed.isEmpty() && !isJunkAlt(trimmed, slot.src))
            return std::pair { trimmed, candidate.source };
    }
    return std::nullopt;
}

Classification classify(const ImageSlot &slot)
{
    if (slot.ariaHidden)
        return Classification::discarded(DiscardReason::ariaHidden);
    if (slot.role) {
        const QString role = slot.role->toLower();
        if (role == QLatin1String("presentation") || role == QLatin1String("none"))
            return Classification::discarded(DiscardReason::presentationRole);
    }
    // A blank HTML or Markdown alt drops the image even when another source, such as a caption,
    // has good text. A candidate with no text at all does not count as blank.
    const bool explicitEmpty = std::ranges::any_of(slot.altCandidates, [](const AltCandidate &c) {
        return (c.source == AltSource::htmlAlt || c.source == AltSource::markdownAlt) && c.text
            && c.text->trimmed().isEmpty();
    });
    if (explicitEmpty)
        return Classification::discarded(DiscardReason::explicitEmptyAlt);
    // Usable text wins over the size and file name rules, so a 10 by 10 icon with a real
    // description is still spoken.
    if (auto alt = bestAlt(slot))
        return Classification::validAlt(spokenLabel(alt->first), alt->first, alt->second);
    if (auto reason = sizeRule(slot))
        return Classification::discarded(*reason);
    if (slot.src && isDecorativeFilename(*slot.src))
        return Classification::discarded(DiscardReason::decorativeFilename);
    return Classification::needsResolution();
}

} // namespace oravel::ImagePipeline
