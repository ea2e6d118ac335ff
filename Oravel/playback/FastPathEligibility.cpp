#include "playback/FastPathEligibility.h"

#include "model/UnicodeText.h"

#include <QStringView>
#include <array>

namespace oravel::FastPathEligibility {

namespace {

constexpr qsizetype maxCharacters = 1000;

const std::array<QStringView, 28> markers {
    u"http",
    u"www.",
    u"@",
    u"/",
    u"\\",
    u"#",
    u"$",
    u"%",
    u"*",
    u"_",
    u"`",
    u"~",
    u"^",
    u"=",
    u"+",
    u"<",
    u">",
    u"|",
    u"{",
    u"}",
    u"[",
    u"]",
    u"&",
    u"://",
    u".com",
    u".org",
    u".net",
    u".io",
};

constexpr QStringView wordEdges = u"\"'\u201C\u201D\u2018\u2019()\u2014\u2013-,:;!?";

// One user-perceived character with its first code point, which decides
// its class.
struct Character {
    QStringView text;
    char32_t first = 0;
};

QList<Character> charactersOf(QStringView text)
{
    QList<Character> out;
    const UnicodeText::CharacterBoundaries boundaries(text);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype next = boundaries.nextBoundary(i);
        const QStringView character = text.sliced(i, next - i);
        out.append({ character, UnicodeText::firstCodePoint(character) });
        i = next;
    }
    return out;
}

QList<QStringView> wordsOf(QStringView text)
{
    QList<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i].isSpace();
        if (space && start >= 0) {
            words.append(text.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

QStringView trimmedOf(QStringView word, QStringView edges)
{
    while (!word.isEmpty() && edges.contains(word.front()))
        word = word.sliced(1);
    while (!word.isEmpty() && edges.contains(word.back()))
        word.chop(1);
    return word;
}

bool wordPasses(QStringView word, bool isLast)
{
    const QStringView core = trimmedOf(word, wordEdges);
    if (core.isEmpty())
        return true;
    if (core.contains(u'.')) {
        if (!isLast || !core.endsWith(u'.') || core.chopped(1).contains(u'.'))
            return false;
    }
    QList<char32_t> letters;
    for (const Character &c : charactersOf(core)) {
        if (QChar::isLetter(c.first))
            letters.append(c.first);
    }
    const auto isUpper = [](char32_t c) { return QChar::isUpper(c); };
    if (letters.size() > 1 && std::all_of(letters.begin(), letters.end(), isUpper))
        return false;
    if (!letters.isEmpty() && QChar::isLower(letters.first())
        && std::any_of(letters.begin() + 1, letters.end(), isUpper))
        return false;
    const QString lower = core.toString().toLower();
    return !heteronyms().contains(trimmedOf(lower, u".").toString());
}

} // namespace

const QSet<QString> &heteronyms()
{
    static const QSet<QString> words {
        u"read"_qs,
        u"lead"_qs,
        u"wind"_qs,
        u"wound"_qs,
        u"tear"_qs,
        u"bow"_qs,
        u"row"_qs,
        u"bass"_qs,
        u"dove"_qs,
        u"live"_qs,
        u"minute"_qs,
        u"present"_qs,
        u"record"_qs,
        u"produce"_qs,
        u"refuse"_qs,
        u"separate"_qs,
        u"deliberate"_qs,
        u"elaborate"_qs,
        u"graduate"_qs,
        u"moderate"_qs,
        u"appropriate"_qs,
        u"close"_qs,
        u"use"_qs,
        u"used"_qs,
        u"house"_qs,
        u"mouth"_qs,
        u"excuse"_qs,
        u"polish"_qs,
        u"invalid"_qs,
        u"content"_qs,
        u"object"_qs,
        u"subject"_qs,
        u"project"_qs,
        u"permit"_qs,
        u"conduct"_qs,
        u"conflict"_qs,
        u"contract"_qs,
        u"convert"_qs,
        u"desert"_qs,
        u"entrance"_qs,
        u"estimate"_qs,
        u"insult"_qs,
        u"protest"_qs,
        u"rebel"_qs,
        u"suspect"_qs,
        u"transfer"_qs,
        u"transport"_qs,
        u"update"_qs,
        u"console"_qs,
        u"digest"_qs,
        u"extract"_qs,
        u"increase"_qs,
        u"decrease"_qs,
        u"import"_qs,
        u"export"_qs,
        u"address"_qs,
        u"attribute"_qs,
        u"coordinate"_qs,
        u"duplicate"_qs,
    };
    return words;
}

bool isFastPathEligible(const PlaybackSlot &slot)
{
    if (slot.kind != SlotKind::sentence || slot.isHeading)
        return false;
    const QString text = slot.text.trimmed();
    if (text.isEmpty())
        return false;
    const QList<Character> characters = charactersOf(text);
    if (characters.size() > maxCharacters)
        return false;
    const QString lower = text.toLower();
    for (QStringView marker : markers) {
        if (lower.contains(marker))
            return false;
    }
    for (const Character &c : characters) {
        if (QChar::isNumber(c.first))
            return false;
    }
    if (text.contains(u"...") || text.contains(u'\u2026'))
        return false;
    const QList<QStringView> words = wordsOf(text);
    if (words.size() < 2)
        return false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!wordPasses(words[i], i == words.size() - 1))
            return false;
    }
    return true;
}

} // namespace oravel::FastPathEligibility
