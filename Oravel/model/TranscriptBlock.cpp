/*
 * Compares, hashes and codes a transcript block, whose JSON form is an object with one key naming
 * the case and an inner object holding that case's value, if it has one, under "_0". One table of
 * case keys drives both writing and reading, so the two directions agree on names. There are two
 * ways in each direction: through QJsonObject values, and through a streaming writer or reader.
 * Both ways must keep the same shape and the same rule of exactly one known case key.
 */
#include "model/TranscriptBlock.h"

#include "model/RecordEquality.h"

#include <algorithm>
#include <array>
#include <utility>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

// Each Kind needs one entry here. The keys are the stored format, so changing one makes blocks
// already saved under it unreadable.
constexpr std::array<std::pair<TranscriptBlock::Kind, QLatin1StringView>, 4> caseKeys { {
    { TranscriptBlock::Kind::heading, "heading"_L1 },
    { TranscriptBlock::Kind::bullet, "bullet"_L1 },
    { TranscriptBlock::Kind::numbered, "numbered"_L1 },
    { TranscriptBlock::Kind::quote, "quote"_L1 },
} };

QLatin1StringView keyOf(TranscriptBlock::Kind kind)
{
    for (const auto &[caseKind, key] : caseKeys) {
        if (caseKind == kind)
            return key;
    }
    // Reached only by a Kind missing from caseKeys, which is undefined behaviour; a new Kind
    // therefore needs its entry first.
    Q_UNREACHABLE();
    return {};
}

QJsonObject payload(const TranscriptBlock &block)
{
    switch (block.kind) {
    case TranscriptBlock::Kind::heading:
        return QJsonObject { { "_0"_L1, block.level } };
    case TranscriptBlock::Kind::numbered:
        return QJsonObject { { "_0"_L1, block.marker } };
    case TranscriptBlock::Kind::bullet:
    case TranscriptBlock::Kind::quote:
        break;
    }
    return {};
}

DecodingError notOneCase(const json::CodingPath &codingPath)
{
    return DecodingError { DecodingError::Kind::typeMismatch, codingPath.toString(),
        u"Invalid number of keys found, expected one."_s };
}

} // namespace

// Compares only the value that belongs to the kind, so two bullets are equal even if their unused
// level or marker differ.
bool operator==(const TranscriptBlock &a, const TranscriptBlock &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case TranscriptBlock::Kind::heading:
        return a.level == b.level;
    case TranscriptBlock::Kind::numbered:
        return record::same(a.marker, b.marker);
    case TranscriptBlock::Kind::bullet:
    case TranscriptBlock::Kind::quote:
        break;
    }
    return true;
}

// Mixes in just the fields operator== compares. Hashing an unused level or marker would give equal
// blocks different hashes and break lookups in hashed containers.
size_t qHash(const TranscriptBlock &block, size_t seed)
{
    seed = QtPrivate::QHashCombine {}(seed, static_cast<int>(block.kind));
    switch (block.kind) {
    case TranscriptBlock::Kind::heading:
        return QtPrivate::QHashCombine {}(seed, block.level);
    case TranscriptBlock::Kind::numbered:
        return QtPrivate::QHashCombine {}(seed, record::hashOf(block.marker, seed));
    case TranscriptBlock::Kind::bullet:
    case TranscriptBlock::Kind::quote:
        break;
    }
    return seed;
}

QJsonObject toJson(const TranscriptBlock &block)
{
    return QJsonObject { { keyOf(block.kind), payload(block) } };
}

// Streams the shape toJson builds, without the temporary objects; a bullet comes out as {"bullet":
// {}}. A change to one of the two must be made in the other.
void writeJson(json::Writer &writer, const TranscriptBlock &block)
{
    writer.beginObject();
    writer.key(keyOf(block.kind));
    writer.beginObject();
    if (block.kind == TranscriptBlock::Kind::heading)
        writer.field("_0"_L1, block.level);
    else if (block.kind == TranscriptBlock::Kind::numbered)
        writer.field("_0"_L1, block.marker);
    writer.endObject();
    writer.endObject();
}

template <>
Decoded<TranscriptBlock> fromJson<TranscriptBlock>(
    const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (!value.isObject())
        return std::unexpected(json::typeMismatch(codingPath, u"a TranscriptBlock object"_s));
    const QJsonObject object = value.toObject();
    // Only keys that name a case count; there must be exactly one.
    std::optional<TranscriptBlock::Kind> found;
    QLatin1StringView foundKey;
    int caseKeyCount = 0;
    for (const auto &[kind, key] : caseKeys) {
        if (object.contains(key)) {
            found = kind;
            foundKey = key;
            ++caseKeyCount;
        }
    }
    // {"bullet": {}, "quote": {}} counts two and {"other": {}} counts none, and both fail. An
    // unknown key beside one case key is ignored.
    if (caseKeyCount != 1)
        return std::unexpected(notOneCase(codingPath));
    const json::CodingPath casePath = codingPath.child(foundKey);
    json::ObjectReader reader(object.value(foundKey), casePath, u"TranscriptBlock"_s);
    TranscriptBlock block { *found, 0, {} };
    if (block.kind == TranscriptBlock::Kind::heading)
        block.level = reader.required<qint64>("_0"_L1);
    else if (block.kind == TranscriptBlock::Kind::numbered)
        block.marker = reader.required<QString>("_0"_L1);
    return reader.finish(std::move(block));
}

namespace {

// One case's payload, read as the last value of its key.
Decoded<TranscriptBlock> readCase(
    json::Reader &reader, TranscriptBlock::Kind kind, const json::CodingPath &casePath)
{
    using namespace json;
    // The kind decides which member "_0" fills: the level of a heading or the marker of a numbered
    // item. Bullets and quotes still need an object but require nothing in it.
    Decoded<TranscriptBlock> block = kind == TranscriptBlock::Kind::heading
        ? readObject(reader, casePath, u"TranscriptBlock"_s, requiredMember("_0"_L1, &TranscriptBlock::level))
        : kind == TranscriptBlock::Kind::numbered
        ? readObject(
            reader, casePath, u"TranscriptBlock"_s, requiredMember("_0"_L1, &TranscriptBlock::marker))
        : readObject<TranscriptBlock>(reader, casePath, u"TranscriptBlock"_s);
    // The reads above fill at most level or marker, so the kind is set here, and only when
    // decoding succeeded.
    if (block)
        block->kind = kind;
    return block;
}

} // namespace

template <>
Decoded<TranscriptBlock> readJson<TranscriptBlock>(json::Reader &reader, const json::CodingPath &codingPath)
{
    // Separates input the reader could not parse from a readable value that is not an object.
    if (!reader.beginObject()) {
        return std::unexpected(reader.failed()
                ? json::unreadable(reader, codingPath)
                : json::typeMismatch(codingPath, u"a TranscriptBlock object"_s));
    }
    // Only keys that name a case count; there must be exactly one.
    std::array<std::optional<Decoded<TranscriptBlock>>, caseKeys.size()> cases;
    while (reader.nextMember()) {
        for (std::size_t i = 0; i < caseKeys.size(); ++i) {
            const auto &[kind, key] = caseKeys[i];
            if (key == reader.key()) {
                // Overwrites the result of an earlier member with the same key, so a repeated key
                // counts once and its last value wins. An error is stored rather than returned,
                // since a later repeat may replace it.
                cases[i] = readCase(reader, kind, codingPath.child(key));
                break;
            }
        }
    }
    // A failed reader also ends the loop, so this must precede the count, which would otherwise
    // judge a partly read object.
    if (reader.failed())
        return std::unexpected(json::unreadable(reader, codingPath));
    const auto found = std::ranges::find_if(cases, [](const auto &each) { return each.has_value(); });
    if (std::ranges::count_if(cases, [](const auto &each) { return each.has_value(); }) != 1)
        return std::unexpected(notOneCase(codingPath));
    // The count of one guarantees that found points at a filled entry. That entry may itself hold
    // a decoding error, which is passed on.
    return std::move(**found);
}

} // namespace oravel
