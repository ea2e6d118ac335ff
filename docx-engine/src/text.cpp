// Text helpers: UTF-8, numbers, the HTML escape, Base64 and JSON escapes.

#include "internal.h"

#include <charconv>

namespace docx {

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time.
        if (size - i >= 8 && (load8(text.data() + i) & kHighBits) == 0) {
            i += 8;
            continue;
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        if (size - i < length) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

std::uint64_t scalarCount(std::string_view text) {
    return static_cast<std::uint64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

namespace {

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool needsHtmlEscape(char c) { return c == '&' || c == '<' || c == '>' || c == '"'; }

// Runs of characters that need no escape are copied whole.
void appendEscapedHtml(std::string& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!needsHtmlEscape(text[i])) continue;
        out.append(text.substr(run, i - run)).append(htmlEntity(text[i]));
        run = i + 1;
    }
    out.append(text.substr(run));
}

}  // namespace

bool hasVisibleCharacter(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = bytes[i];
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
        if (!isWhiteSpace(c)) return true;
        i += length;
    }
    return false;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<unsigned> parseSmallNumber(std::string_view text) {
    const auto value = parseUnsigned(text);
    if (!value || *value > 255) return std::nullopt;
    return static_cast<unsigned>(*value);
}

// Only ASCII letters matter: no other character lowers into "heading" followed
// by digits, so this decides heading styles exactly as full case mapping would.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::size_t escapedHtmlSize(std::string_view text) {
    std::size_t size = text.size();
    for (const char c : text)
        if (needsHtmlEscape(c)) size += htmlEntity(c).size() - 1;
    return size;
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(escapedHtmlSize(text));
    appendEscapedHtml(out, text);
    return out;
}

void encodeBase64(char* out, std::string_view data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const auto put = [&](std::uint32_t group, int characters) {
        for (int k = 0; k < 4; ++k) *out++ = k < characters ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    };
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) put((bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2], 4);
    const std::size_t rest = data.size() - i;
    if (rest == 1) put(bytes[i] << 16, 2);
    if (rest == 2) put((bytes[i] << 16) | (bytes[i + 1] << 8), 3);
}

template <class Out>
void appendJsonEscape(Out& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (byte) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

// Runs of characters that need no escape are copied whole.
template <class Out>
void appendJsonEscaped(Out& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (text.size() - i >= 8 && !mayNeedJsonEscape(load8(text.data() + i))) i += 8;
        if (i == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needsJsonEscape(byte)) continue;
        out += text.substr(run, i - run);
        run = i + 1;
        appendJsonEscape(out, byte);
    }
    out += text.substr(run);
}

template void appendJsonEscape(MallocText&, unsigned char);
template void appendJsonEscape(ChunkedText&, unsigned char);
template void appendJsonEscaped(MallocText&, std::string_view);
template void appendJsonEscaped(ChunkedText&, std::string_view);

}  // namespace docx
