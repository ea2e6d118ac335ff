/*
 * Turns written figures, dates, sums and abbreviations into English words by a fixed chain of
 * substitutions. normalize sends the text through one pattern after another, and each pass works
 * on what the one before it left. transformMatches drives the passes: it hands the captured groups
 * of a match to a transform, which gives the words or nothing, and nothing leaves the match for
 * the later passes. The transforms share the number builders, which split a magnitude into groups
 * of three digits and look up the words. The tables and patterns are built at first use and not
 * changed after.
 */
#include "model/SpokenFormNormalizer.h"

#include "model/UnicodeText.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace oravel::SpokenFormNormalizer {

namespace {

using Captures = QList<std::optional<QString>>;
using Transform = std::function<std::optional<QString>(const Captures &)>;

const std::array<QString, 20> &ones()
{
    static const std::array<QString, 20> words {
        u"zero"_qs,
        u"one"_qs,
        u"two"_qs,
        u"three"_qs,
        u"four"_qs,
        u"five"_qs,
        u"six"_qs,
        u"seven"_qs,
        u"eight"_qs,
        u"nine"_qs,
        u"ten"_qs,
        u"eleven"_qs,
        u"twelve"_qs,
        u"thirteen"_qs,
        u"fourteen"_qs,
        u"fifteen"_qs,
        u"sixteen"_qs,
        u"seventeen"_qs,
        u"eighteen"_qs,
        u"nineteen"_qs,
    };
    return words;
}

// Indexed by the tens digit. The first two entries are placeholders, since smallWords takes
// anything below 20 from ones().
const std::array<QString, 10> &tens()
{
    static const std::array<QString, 10> words {
        QString(),
        QString(),
        u"twenty"_qs,
        u"thirty"_qs,
        u"forty"_qs,
        u"fifty"_qs,
        u"sixty"_qs,
        u"seventy"_qs,
        u"eighty"_qs,
        u"ninety"_qs,
    };
    return words;
}

// Indexed by the group of three digits, counted from the right; the units group has no scale word.
const std::array<QString, 5> &scaleWords()
{
    static const std::array<QString, 5> words { QString(), u"thousand"_qs, u"million"_qs, u"billion"_qs,
        u"trillion"_qs };
    return words;
}

const std::array<QString, 12> &monthNames()
{
    static const std::array<QString, 12> names {
        u"January"_qs,
        u"February"_qs,
        u"March"_qs,
        u"April"_qs,
        u"May"_qs,
        u"June"_qs,
        u"July"_qs,
        u"August"_qs,
        u"September"_qs,
        u"October"_qs,
        u"November"_qs,
        u"December"_qs,
    };
    return names;
}

// Keyed by the last word of a number, not the whole of it, so "twenty-one" finds its ending under
// "one". Words not listed follow the rules in ordinalWords.
const QHash<QString, QString> &irregularOrdinals()
{
    static const QHash<QString, QString> table {
        { u"one"_qs, u"first"_qs },
        { u"two"_qs, u"second"_qs },
        { u"three"_qs, u"third"_qs },
        { u"five"_qs, u"fifth"_qs },
        { u"eight"_qs, u"eighth"_qs },
        { u"nine"_qs, u"ninth"_qs },
        { u"twelve"_qs, u"twelfth"_qs },
    };
    return table;
}

struct Currency {
    QString one;
    QString other;
    QString minorOne;
    QString minorOther;
};

// Any symbol other than the pound and euro signs falls through to dollars; the money pattern lets
// in just those two and the dollar sign.
Currency currencyFor(QStringView symbol)
{
    if (symbol == u"\u00A3")
        return { u"pound"_qs, u"pounds"_qs, u"penny"_qs, u"pence"_qs };
    if (symbol == u"\u20AC")
        return { u"euro"_qs, u"euros"_qs, u"cent"_qs, u"cents"_qs };
    return { u"dollar"_qs, u"dollars"_qs, u"cent"_qs, u"cents"_qs };
}

// Words of a magnitude below 1000.
QString smallWords(quint64 n)
{
    // The caller keeps n below 1000, as n / 100 indexes ones(). For 342 the hundreds give "three
    // hundred", and the call on the rest, 42, gives "forty-two".
    if (n < 20)
        return ones()[n];
    if (n < 100)
        return n % 10 == 0 ? tens()[n / 10] : tens()[n / 10] + u'-' + ones()[n % 10];
    const quint64 rest = n % 100;
    const QString hundreds = ones()[n / 100] + u" hundred"_qs;
    return rest == 0 ? hundreds : hundreds + u' ' + smallWords(rest);
}

// Words of an unsigned magnitude, so that the most negative value is spoken too.
QString magnitudeWords(quint64 n)
{
    // Zero has to be answered here, because the loop below would leave it without a word.
    if (n < 1000)
        return smallWords(n);
    QStringList pieces;
    // Groups come off the low end, so each is put in front of the last. 1002003 gives "three",
    // "two thousand" and "one million", joined as "one million two thousand three". A group of
    // zeros adds neither number nor scale word.
    for (std::size_t group = 0; group < scaleWords().size() && n > 0; ++group, n /= 1000) {
        const quint64 value = n % 1000;
        if (value == 0)
            continue;
        pieces.prepend(group == 0 ? smallWords(value) : smallWords(value) + u' ' + scaleWords()[group]);
    }
    return pieces.join(u' ');
}

// Nothing comes back for text that is no number or doesn't fit 64 bits, so a caller can tell that
// from a real zero.
std::optional<qint64> parseInt64(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString withoutCommas(QStringView text)
{
    QString out = text.toString();
    out.remove(u',');
    return out;
}

// Reads the digit at i, which must lie inside the text. A digit outside the basic plane takes two
// code units; i is then moved to the second, so that the caller's own increment lands on the next
// character.
std::optional<int> digitValueAt(QStringView text, qsizetype &i)
{
    char32_t c = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        ++i;
    }
    const int value = QChar::digitValue(c);
    return value >= 0 ? std::optional(value) : std::nullopt;
}

// Characters without a digit value are left out. Leading zeros are kept, which is why fractions
// and long digit runs come through here: "05" gives "zero" and "five".
QStringList digitByDigit(QStringView digits)
{
    QStringList words;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (const auto value = digitValueAt(digits, i))
            words.append(ones()[*value]);
    }
    return words;
}

// A group that took no part in the match has a start of -1 and stays nullopt, which keeps it apart
// from a group that matched nothing. The list has an entry for the whole match and one for each
// group, so an index from the pattern is valid even when trailing groups are unset.
Captures capturesOf(const QRegularExpressionMatch &match)
{
    const int groups = match.regularExpression().captureCount();
    Captures captures(groups + 1);
    for (int g = 0; g <= groups; ++g) {
        if (match.capturedStart(g) >= 0)
            captures[g] = match.captured(g);
    }
    return captures;
}

// Every match replaced by the transform's result; a match without one stays.
// Built front to back, which gives what replacing from the last match
// backwards gives, in one pass.
QString transformMatches(const QRegularExpression &re, const QString &text, const Transform &transform)
{
    if (!re.isValid())
        return text;
    QString out;
    qsizetype cursor = 0;
    bool replaced = false;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto replacement = transform(capturesOf(match));
        // The cursor stays where it is, so the declined match is copied along with the text before
        // the next replacement, or with the tail.
        if (!replacement)
            continue;
        out.append(QStringView(text).sliced(cursor, match.capturedStart(0) - cursor));
        out.append(*replacement);
        cursor = match.capturedEnd(0);
        replaced = true;
    }
    if (!replaced)
        return text;
    out.append(QStringView(text).sliced(cursor));
    return out;
}

// For patterns whose first two groups are both needed; a match that lacks either is left as it
// stands.
QString transformPairs(const QRegularExpression &re, const QString &text,
    const std::function<std::optional<QString>(const QString &, const QString &)> &transform)
{
    return transformMatches(re, text, [&transform](const Captures &c) -> std::optional<QString> {
        if (c.size() < 3 || !c[1] || !c[2])
            return std::nullopt;
        return transform(*c[1], *c[2]);
    });
}

QString replaceMatches(const QRegularExpression &re, const QString &text, const QString &replacement)
{
    return transformMatches(re, text, [&replacement](const Captures &) { return replacement; });
}

// Keeps group 1 and drops the rest of the match, which is how normalize takes out the space before
// a punctuation mark.
QString replaceWithFirstGroup(const QRegularExpression &re, const QString &text)
{
    return transformMatches(re, text, [](const Captures &c) { return c.value(1); });
}

// "2024-03-05" gives "March fifth, twenty twenty-four". A month outside 1 to 12 or a day outside 1
// to 31 gives nothing, so the figures stay and are read as plain numbers later; the month check
// also guards the index into monthNames().
std::optional<QString> spokenDate(const std::optional<QString> &yearText,
    const std::optional<QString> &monthText, const std::optional<QString> &dayText, bool twoDigitYears)
{
    if (!yearText || !monthText || !dayText)
        return std::nullopt;
    auto year = parseInt64(*yearText);
    const auto month = parseInt64(*monthText);
    const auto day = parseInt64(*dayText);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    // A short year counts from 2000, so "3/5/24" is read as 2024. ISO dates pass false here, as
    // their pattern asks for four digits.
    if (twoDigitYears && *year < 100)
        *year += 2000;
    return monthNames()[*month - 1] + u' ' + ordinalWords(*day) + u", "_qs + yearWords(*year);
}

std::optional<QString> spokenMoney(const QString &symbol, const QString &amount)
{
    const Currency names = currencyFor(symbol);
    const QStringList parts = withoutCommas(amount).split(u'.', Qt::SkipEmptyParts);
    const qint64 whole = parts.isEmpty() ? 0 : parseInt64(parts[0]).value_or(0);
    qint64 minor = 0;
    if (parts.size() > 1) {
        QString cents = parts[1];
        // One decimal means tens of the minor unit: the "5" of "$3.5" becomes "50", giving "three
        // dollars and fifty cents".
        while (cents.size() < 2)
            cents.append(u'0');
        minor = parseInt64(cents.first(2)).value_or(0);
    }
    QStringList phrases;
    // The major unit is left out when it is zero and there is a minor amount: "$0.99" gives
    // "ninety-nine cents", while "$0" still gives "zero dollars".
    if (!(whole == 0 && minor != 0))
        phrases.append(numberWords(whole) + u' ' + (whole == 1 ? names.one : names.other));
    if (minor > 0)
        phrases.append(numberWords(minor) + u' ' + (minor == 1 ? names.minorOne : names.minorOther));
    return phrases.join(u" and "_qs);
}

std::optional<QString> spokenTime(const Captures &c)
{
    const auto hour = parseInt64(c.value(1).value_or(QString()));
    const auto minute = parseInt64(c.value(2).value_or(QString()));
    if (!hour || !minute)
        return std::nullopt;
    // Group 3, the seconds, is matched so that it goes with the time, but isn't spoken. Group 4 is
    // unset when no AM or PM follows.
    const std::optional<QString> meridiem = c.value(4);
    // Hour 0 is spoken as twelve, so "0:05" gives "twelve oh five". On the full hour "9:00" gives
    // "nine o'clock", but "9:00 AM" gives "nine A M".
    QStringList parts { numberWords(*hour == 0 ? 12 : *hour) };
    if (*minute >= 10)
        parts.append(numberWords(*minute));
    else if (*minute >= 1)
        parts.append(u"oh "_qs + numberWords(*minute));
    else if (!meridiem)
        parts.append(u"o'clock"_qs);
    QString spoken = parts.join(u' ');
    if (meridiem)
        spoken += meridiemLetters(*meridiem);
    return spoken;
}

std::optional<QString> spokenPercent(const Captures &c)
{
    if (!c.value(1))
        return std::nullopt;
    const QString number = withoutCommas(*c.value(1));
    const qsizetype dot = number.indexOf(u'.');
    // With a decimal point the fraction is read digit by digit: "12.5%" gives "twelve point five
    // percent".
    if (dot >= 0)
        return decimalWords(QStringView(number).first(dot), QStringView(number).sliced(dot + 1))
            + u" percent"_qs;
    const auto value = parseInt64(number);
    if (!value)
        return std::nullopt;
    return numberWords(*value) + u" percent"_qs;
}

// The suffix in group 2 isn't consulted; the ending comes from the number alone. "1,021st" gives
// "one thousand twenty-first".
std::optional<QString> spokenOrdinal(const Captures &c)
{
    const QString number = withoutCommas(c.value(1).value_or(QString()));
    const auto value = number.isEmpty() ? std::nullopt : parseInt64(number);
    if (!value)
        return std::nullopt;
    return ordinalWords(*value);
}

std::optional<QString> spokenInteger(const Captures &c)
{
    const QString match = c.value(0).value_or(QString());
    const QStringView digits = match.startsWith(u'-') ? QStringView(match).sliced(1) : QStringView(match);
    // Commas mark a quantity, however long, and so do fewer than seven digits; a longer bare run
    // is read out digit by digit. "1,000,000" gives "one million", but "5551234" gives "five five
    // five one two three four". The minus sign doesn't count towards the seven.
    if (match.contains(u',') || UnicodeText::characterCount(digits) < 7) {
        const auto value = parseInt64(withoutCommas(match));
        if (!value)
            return std::nullopt;
        return numberWords(*value);
    }
    const QString spoken = digitByDigit(digits).join(u' ');
    return match.startsWith(u'-') ? u"minus "_qs + spoken : spoken;
}

// The group numbers are a contract with the transforms, which pick captures by index; a group
// added or moved here must be followed there.
struct Patterns {
    QRegularExpression shortPause = UnicodeText::regex(u"\\[pause short\\]"_qs, true);
    QRegularExpression longPause = UnicodeText::regex(u"\\[pause long\\]"_qs, true);
    QRegularExpression isoDate = UnicodeText::regex(u"\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b"_qs);
    QRegularExpression slashedDate = UnicodeText::regex(u"\\b(\\d{1,2})\\/(\\d{1,2})\\/(\\d{2,4})\\b"_qs);
    // The (?!\d) makes the comma-grouped form give up on "1234", where it would otherwise stop
    // after "123"; the plain \d+ form then takes the whole number.
    QRegularExpression money = UnicodeText::regex(
        u"([$\u00A3\u20AC])\\s?(\\d{1,3}(?:,\\d{3})*(?!\\d)(?:\\.\\d{1,2})?|\\d+(?:\\.\\d{1,2})?)"_qs);
    QRegularExpression time
        = UnicodeText::regex(u"\\b(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp]\\.?[Mm]\\.?))?\\b"_qs);
    QRegularExpression percent
        = UnicodeText::regex(u"(\\d{1,3}(?:,\\d{3})*(?:\\.\\d+)?|\\d+(?:\\.\\d+)?)\\s*%"_qs);
    QRegularExpression ordinal
        = UnicodeText::regex(u"\\b(\\d{1,3}(?:,\\d{3})*|\\d+)(st|nd|rd|th)\\b"_qs, true);
    // The look-arounds refuse a number with further dotted parts, so "1.2.3" isn't read as a
    // decimal.
    QRegularExpression decimal
        = UnicodeText::regex(u"(?<![\\d.])(\\d{1,3}(?:,\\d{3})*|\\d+)\\.(\\d+)(?!\\d)(?!\\.\\d)"_qs);
    // A minus counts as a sign unless a word character or a dot comes before it: "-3" is negative,
    // while in "5-3" the two numbers are read separately and the hyphen stays.
    QRegularExpression integer = UnicodeText::regex(
        u"(?<![\\w.])-?\\b\\d{1,3}(?:,\\d{3})+\\b(?!\\.\\d)|(?<![\\w.])-\\d+\\b(?!\\.\\d)|\\b\\d+\\b(?!\\.\\d)(?<!\\.\\d)"_qs);
    QRegularExpression whitespace = UnicodeText::regex(u"\\s+"_qs);
    QRegularExpression spaceBeforePunctuation = UnicodeText::regex(u"\\s+([,.!?;:])"_qs);
};

const Patterns &patterns()
{
    static const Patterns compiled;
    return compiled;
}

// Matched as plain text with case respected, wherever they occur. The full stop belongs to the key
// and goes with it.
const QList<std::pair<QString, QString>> &abbreviations()
{
    static const QList<std::pair<QString, QString>> table {
        { u"Dr."_qs, u"Doctor"_qs },
        { u"Mr."_qs, u"Mister"_qs },
        { u"Mrs."_qs, u"Missus"_qs },
        { u"Ms."_qs, u"Miz"_qs },
        { u"Prof."_qs, u"Professor"_qs },
        { u"Sr."_qs, u"Senior"_qs },
        { u"Jr."_qs, u"Junior"_qs },
        { u"e.g."_qs, u"for example"_qs },
        { u"i.e."_qs, u"that is"_qs },
        { u"etc."_qs, u"et cetera"_qs },
        { u"vs."_qs, u"versus"_qs },
        { u"approx."_qs, u"approximately"_qs },
    };
    return table;
}

} // namespace

QString numberWords(qint64 n)
{
    // Negating after the conversion to unsigned is defined for the lowest qint64 too, where -n
    // would overflow.
    if (n < 0)
        return u"minus "_qs + magnitudeWords(0 - quint64(n));
    return magnitudeWords(quint64(n));
}

QString yearWords(qint64 year)
{
    if (year == 2000)
        return u"two thousand"_qs;
    if (year >= 2001 && year <= 2009)
        return u"two thousand "_qs + numberWords(year - 2000);
    // These years are read in two halves: 1905 gives "nineteen oh five", 1900 "nineteen hundred"
    // and 2010 "twenty ten". Years outside the ranges above are read as plain numbers, so 1066
    // gives "one thousand sixty-six".
    if ((year >= 1100 && year <= 1999) || (year >= 2010 && year <= 2099)) {
        const qint64 century = year / 100;
        const qint64 rest = year % 100;
        if (rest == 0)
            return numberWords(century) + u" hundred"_qs;
        if (rest < 10)
            return numberWords(century) + u" oh "_qs + numberWords(rest);
        return numberWords(century) + u' ' + numberWords(rest);
    }
    return numberWords(year);
}

QString ordinalWords(qint64 n)
{
    const QString words = numberWords(n);
    // Just the last word takes the ordinal ending. Without a space or hyphen both searches give
    // -1, so the cut is 0 and the single word is the last one. 20 gives "twentieth" and 21
    // "twenty-first".
    const qsizetype cut = std::max(words.lastIndexOf(u' '), words.lastIndexOf(u'-')) + 1;
    const QString last = words.sliced(cut);
    if (last.isEmpty())
        return words;
    QString ordinal;
    if (const auto irregular = irregularOrdinals().constFind(last);
        irregular != irregularOrdinals().constEnd())
        ordinal = *irregular;
    else if (last.endsWith(u'y'))
        ordinal = last.chopped(1) + u"ieth"_qs;
    else
        ordinal = last + u"th"_qs;
    return words.first(cut) + ordinal;
}

// The fraction is read digit by digit so that its zeros count: "3" and "05" give "three point zero
// five".
QString decimalWords(QStringView integerText, QStringView fractionText)
{
    const qint64 whole = parseInt64(withoutCommas(integerText)).value_or(0);
    return numberWords(whole) + u" point "_qs + digitByDigit(fractionText).join(u' ');
}

// Each letter gets a space before it, so "p.m." gives " P M" and the caller can append it straight
// to the time.
QString meridiemLetters(QStringView meridiem)
{
    QString letters = meridiem.toString();
    letters.remove(u'.');
    letters = letters.toUpper();
    QString out;
    for (QChar c : std::as_const(letters))
        out += u' ' + QString(c);
    return out;
}

QString normalize(const QString &input)
{
    const Patterns &p = patterns();
    // Pause markers become punctuation first, so the last pass can close the gap: "wait [pause
    // short] then" ends as "wait, then".
    QString text = replaceMatches(p.shortPause, input, u","_qs);
    text = replaceMatches(p.longPause, text, u"..."_qs);
    // Dates, money, times and percentages must go before the decimal and integer passes, which
    // would otherwise turn their figures into words and leave the signs behind.
    text = transformMatches(p.isoDate, text,
        [](const Captures &c) { return spokenDate(c.value(1), c.value(2), c.value(3), false); });
    text = transformMatches(p.slashedDate, text,
        [](const Captures &c) { return spokenDate(c.value(3), c.value(1), c.value(2), true); });
    text = transformPairs(p.money, text, spokenMoney);
    text = transformMatches(p.time, text, spokenTime);
    text = transformMatches(p.percent, text, spokenPercent);
    text = transformMatches(p.ordinal, text, spokenOrdinal);
    text = transformPairs(p.decimal, text, [](const QString &whole, const QString &fraction) {
        return std::optional(decimalWords(whole, fraction));
    });
    text = transformMatches(p.integer, text, spokenInteger);
    for (const auto &[find, replacement] : abbreviations())
        text.replace(find, replacement);
    text = replaceMatches(p.whitespace, text, u" "_qs);
    text = replaceWithFirstGroup(p.spaceBeforePunctuation, text);
    return text.trimmed();
}

} // namespace oravel::SpokenFormNormalizer
