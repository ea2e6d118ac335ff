/*
 * Recognizes list items and quotes by the start of a line, and cuts inline formatting into the
 * runs of one sentence. blockForLine works on a trimmed line and returns the block with the text
 * after its marker, or nothing when no text remains. attributedText reads inline Markdown for a
 * whole text, and runs then takes a sentence's range out of that result.
 */
#include "model/TranscriptLineReader.h"

#include "model/UnicodeText.h"

#include <array>
#include <string_view>
#include <utility>

namespace oravel::TranscriptLineReader {

namespace {

constexpr qsizetype maxNumberDigits = 9;

std::optional<LineBlock> blockWithRest(TranscriptBlock block, QStringView rest)
{
    const QStringView trimmed = UnicodeText::trimSpacesAndTabs(rest);
    if (trimmed.isEmpty())
        return std::nullopt;
    return LineBlock { std::move(block), trimmed.toString() };
}

} // namespace

std::optional<LineBlock> blockForLine(QStringView line)
{
    // The list markers include their space, so "-5" is no bullet, while ">" needs none.
    static const std::array<std::pair<QStringView, TranscriptBlock>, 5> prefixes { {
        { u"- ", TranscriptBlock::bullet() },
        { u"* ", TranscriptBlock::bullet() },
        { u"+ ", TranscriptBlock::bullet() },
        { u"\u2022 ", TranscriptBlock::bullet() },
        { u">", TranscriptBlock::quote() },
    } };
    const QStringView trimmed = UnicodeText::trimSpacesAndTabs(line);
    // Prefixes and digits compare as whole characters: "-" or "1" followed
    // by a combining mark is another character.
    const UnicodeText::CharacterBoundaries boundaries(trimmed);
    for (const auto &[prefix, block] : prefixes) {
        if (trimmed.startsWith(prefix) && boundaries.isBoundary(prefix.size()))
            return blockWithRest(block, trimmed.sliced(prefix.size()));
    }
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed[digits] >= u'0' && trimmed[digits] <= u'9'
        && boundaries.isWholeUnit(digits))
        ++digits;
    // A longer run of digits, such as a ten-digit number, is treated as plain text.
    if (digits < 1 || digits > maxNumberDigits)
        return std::nullopt;
    const QStringView after = trimmed.sliced(digits);
    if (!after.startsWith(u". ") && !after.startsWith(u") "))
        return std::nullopt;
    // The marker is stored with a full stop either way: "12) Milk" gives "12." and "Milk".
    return blockWithRest(TranscriptBlock::numbered(trimmed.first(digits).toString() + u'.'), after.sliced(2));
}

std::optional<AttributedText> attributedText(QStringView text)
{
    static constexpr auto markdownStart = [] {
        std::array<bool, 128> table {};
        for (const char16_t c : std::u16string_view(u"*_`[\\~"))
            table[c] = true;
        return table;
    }();
    const auto worthReading = [](QChar c) { return c.unicode() < 128 && markdownStart[c.unicode()]; };
    // A cheap scan that spares text without any of these characters the Markdown reading.
    if (std::none_of(text.begin(), text.end(), worthReading))
        return std::nullopt;
    return InlineMarkdown::read(text);
}

std::optional<QList<TranscriptRun>> runs(const AttributedText &text, qsizetype start, qsizetype length)
{
    const qsizetype end = start + length;
    QList<TranscriptRun> out;
    bool formatted = false;
    for (const AttributedRun &run : text.runs) {
        // Clips each run to the range. For start 8 and length 4, runs covering 0 to 10 and 10 to
        // 15 yield 8 to 10 and 10 to 12.
        const qsizetype from = std::max(run.start, start);
        const qsizetype to = std::min(run.start + run.length, end);
        if (from >= to)
            continue;
        formatted = formatted || run.intent != 0 || run.link.has_value();
        out.append({ text.characters.sliced(from, to - from), run.intent, run.link });
    }
    // Plain text gives nullopt, so a list of runs always contains some formatting or a link.
    if (!formatted)
        return std::nullopt;
    return out;
}

} // namespace oravel::TranscriptLineReader
