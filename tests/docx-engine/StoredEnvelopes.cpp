#include "StoredEnvelopes.h"

#include "DocxTestPackage.h"

#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <gtest/gtest.h>
#include <unordered_map>

namespace oravel::test::docx {
namespace {

constexpr std::string_view kDigestPrefix = "sha256:";

std::string sha256(std::string_view bytes)
{
    return QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

using Table = std::unordered_map<std::string, std::string>;

// A key ending in " <first>..<last>" is entered once for each number.
void enter(Table &table, const std::string &key, const std::string &result)
{
    const auto space = key.rfind(' ');
    const auto dots = key.rfind("..");
    std::size_t first = 0;
    std::size_t last = 0;
    const char *end = key.data() + key.size();
    if (space == std::string::npos || dots == std::string::npos || dots < space
        || std::from_chars(key.data() + space + 1, key.data() + dots, first).ptr != key.data() + dots
        || std::from_chars(key.data() + dots + 2, end, last).ptr != end) {
        table.emplace(key, result);
        return;
    }
    for (std::size_t number = first; number <= last; ++number)
        table.emplace(key.substr(0, space + 1) + std::to_string(number), result);
}

// The format is described at the top of the file.
const Table &stored()
{
    static const auto entries = [] {
        Table table;
        std::ifstream file(ORAVEL_TEST_DATA "/../docx-engine/stored-envelopes.txt", std::ios::binary);
        std::string line;
        while (std::getline(file, line)) {
            const auto tab = line.find('\t');
            if (line.starts_with('#') || tab == std::string::npos)
                continue;
            std::string result = line.substr(tab + 1);
            if (result.starts_with('=')) {
                const auto same = table.find(result.substr(1));
                if (same != table.end())
                    result = same->second;
            }
            enter(table, line.substr(0, tab), result);
        }
        return table;
    }();
    return entries;
}

// Empty when equal; otherwise where they part, without printing envelopes of megabytes.
std::string difference(const std::string &envelope, const std::string &expected)
{
    if (expected.starts_with(kDigestPrefix)) {
        const std::string digest = sha256(envelope);
        if (expected.substr(kDigestPrefix.size()) == digest)
            return {};
        return "its digest is " + digest + ", stored " + expected + "\n envelope: " + envelope.substr(0, 200);
    }
    if (envelope == expected)
        return {};
    const auto [at, _] = std::mismatch(envelope.begin(), envelope.end(), expected.begin(), expected.end());
    const auto offset = static_cast<std::size_t>(at - envelope.begin());
    const std::size_t from = offset > 80 ? offset - 80 : 0;
    return "at byte " + std::to_string(offset) + "\n envelope: " + envelope.substr(from, 200)
        + "\n stored:   " + expected.substr(from, 200);
}

} // namespace

void expectStoredEnvelope(const std::string &key, std::string_view bytes)
{
    const auto entry = stored().find(key);
    if (entry == stored().end()) {
        ADD_FAILURE() << "no stored envelope for " << key;
        return;
    }
    const std::string envelope = convert(bytes);
    const std::string different = difference(envelope, entry->second);
    if (!different.empty())
        ADD_FAILURE() << key << ": the envelope differs from the stored one " << different;
}

} // namespace oravel::test::docx
