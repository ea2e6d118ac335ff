// The Word document converter: a .docx package in, one JSON envelope out.
//
// Sections, in reading order: limits and errors; text helpers (UTF-8,
// numbers, HTML escape, Base64); the JSON writer; the document model; the ZIP
// package; the XML reader (SAX events); kept elements and visibility; the
// body walk; tables; images; package loading; the envelope; the C interface.
//
// The main part is read as a stream: only the body's open containers are
// held, and each paragraph, table, run, drawing or alternate content below
// them is kept whole until it ends, converted, then dropped.
//
// Errors travel as std::expected values. The only exceptions are allocation
// failures from the standard library, caught at the C interface.

#include "docx_engine.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <expected>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace docx {
namespace {

// ---------------------------------------------------------------------------
// Limits and errors

constexpr std::size_t kMaxInputBytes = 26'214'400;
constexpr zip_int64_t kMaxEntries = 4096;
constexpr std::uint64_t kMaxPartBytes = 16'777'216;
constexpr std::uint64_t kMaxDeclaredTotal = 67'108'864;
constexpr std::size_t kMaxXmlNodes = 600'000;
constexpr unsigned kMaxDepth = 128;
constexpr std::size_t kMaxHtmlBytes = 41'943'040;
constexpr std::size_t kMaxTableRows = 100'000;
constexpr std::uint64_t kMaxRowCells = 1024;
constexpr std::uint64_t kCellLimit = 250'000;
constexpr std::uint64_t kPartBudget = 3000;
constexpr std::size_t kMaxTableParts = 4096;

constexpr std::string_view kEngineVersion = "0.2.0";
constexpr std::string_view kMainPart = "word/document.xml";
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kRelationshipsPart = "word/_rels/document.xml.rels";
constexpr std::string_view kMainContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kStrictWordNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

struct DocxError {
    std::string_view code;
    std::string_view message;
};

constexpr DocxError kInvalidDocument{
    "invalidDocument", "Couldn't read that Word document. Try saving a new .docx copy in Word."};
constexpr DocxError kTooLarge{
    "documentTooLarge", "That Word document is too large or complex. Try a smaller document or export it as PDF."};
constexpr DocxError kRowTooLarge{
    "documentTooLarge",
    "A table row in that Word document is too large to read safely. Split that row into smaller rows or export "
    "the document as PDF."};
constexpr DocxError kHeaderTooLarge{
    "documentTooLarge",
    "A table header in that Word document is too large to read safely. Shorten the header or export the document "
    "as PDF."};
constexpr DocxError kLegacyWord{
    "encryptedOrLegacyWord",
    "That is an older or password-protected Word file. Save an unprotected .docx copy in Word and try again."};
constexpr DocxError kEmptyDocument{
    "emptyDocument", "There is no readable text or supported image in that Word document."};

namespace warning {
constexpr std::string_view kUnavailableImages = "unavailableImagesSkipped";
constexpr std::string_view kUnsupportedImages = "unsupportedImagesSkipped";
constexpr std::string_view kExternalImages = "externalImagesSkipped";
constexpr std::string_view kLongTablesSplit = "longTablesSplit";
constexpr std::string_view kTableImages = "tableImagesFollowTable";
constexpr std::string_view kNestedTables = "nestedTablesFlattened";
}  // namespace warning

using Status = std::expected<void, DocxError>;
template <class T>
using Result = std::expected<T, DocxError>;

std::unexpected<DocxError> fail(const DocxError& error) { return std::unexpected(error); }

#define DOCX_TRY(expr)                                                          \
    do {                                                                        \
        if (auto docx_status_ = (expr); !docx_status_)                         \
            return std::unexpected(docx_status_.error());                       \
    } while (false)

// ---------------------------------------------------------------------------
// Text helpers

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t load8(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether one of eight bytes is `c`.
bool hasByte(std::uint64_t bytes, char c) {
    const std::uint64_t word = bytes ^ (static_cast<unsigned char>(c) * kEveryByte);
    return (word - kEveryByte) & ~word & kHighBits;
}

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
            if (lead == 0xE0) low = 0xA0;  // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;  // overlong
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

// Counts Unicode scalar values of valid UTF-8.
std::uint64_t scalarCount(std::string_view text) {
    return static_cast<std::uint64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Whether valid UTF-8 text holds a character that is not Unicode White_Space.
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

// An optional "+", then one or more ASCII digits, without overflow.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The same form, limited to an unsigned 8-bit value.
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

std::string_view htmlEntity(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
    }
}

bool needsHtmlEscape(char c) { return c == '&' || c == '<' || c == '>' || c == '"'; }

std::size_t escapedHtmlSize(std::string_view text) {
    std::size_t size = text.size();
    for (const char c : text)
        if (needsHtmlEscape(c)) size += htmlEntity(c).size() - 1;
    return size;
}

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

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(escapedHtmlSize(text));
    appendEscapedHtml(out, text);
    return out;
}

std::size_t base64Length(std::size_t size) { return (size + 2) / 3 * 4; }

// Writes base64Length(data.size()) characters at `out`.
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

// ---------------------------------------------------------------------------
// JSON writer: compact, members written in the order the caller gives them.

using Row = std::vector<std::string>;

// Text in one malloc'd block, handed to the C caller as it is. Once large,
// the block grows by realloc without copying (the pages are remapped).
class MallocText {
public:
    MallocText() = default;
    MallocText(MallocText&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    MallocText& operator=(MallocText&&) = delete;
    ~MallocText() { std::free(data_); }

    MallocText& operator+=(std::string_view text) {
        reserve(text.size());
        std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
        return *this;
    }
    MallocText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    // Room for `more` bytes, made at once.
    void reserve(std::size_t more) {
        if (more <= capacity_ - size_) return;
        const std::size_t capacity = std::max({size_ + more, 2 * capacity_, std::size_t{4096}});
        void* grown = std::realloc(data_, capacity);
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }

    // The NUL-terminated text, now the caller's.
    char* release() {
        *this += '\0';
        size_ = capacity_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Gives the whole pages inside [from, to) back to the system at once; they
// read as zeros if touched again.
void discardPages(const void* from, const void* to) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Pages of memory of our own: untouched pages take no memory, and unmapping
// gives them back at once, where a freed malloc block may stay with the
// allocator.
class MappedBlock {
public:
    explicit MappedBlock(std::size_t size) : size_(size) {
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (data == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(data);
    }
    MappedBlock(MappedBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedBlock& operator=(MappedBlock&&) = delete;
    ~MappedBlock() { unmap(); }

    void unmap() {
        if (data_) munmap(std::exchange(data_, nullptr), size_);
    }

    char* data() const { return data_; }

private:
    char* data_;
    std::size_t size_;
};

// Text kept in chunks of its own, so that it can be moved into the envelope
// and each chunk given back as soon as it is copied.
class ChunkedText {
public:
    ChunkedText() = default;
    ChunkedText(ChunkedText&& other) noexcept
        : chunks_(std::move(other.chunks_)),
          end_(std::exchange(other.end_, nullptr)),
          room_(std::exchange(other.room_, 0)),
          size_(std::exchange(other.size_, 0)) {}
    ChunkedText& operator=(ChunkedText&&) = delete;

    ChunkedText& operator+=(std::string_view text) {
        if (text.size() <= room_) {
            put(text);
            return *this;
        }
        while (!text.empty()) {
            if (room_ == 0) addChunk();
            const std::size_t piece = std::min(room_, text.size());
            put(text.substr(0, piece));
            text.remove_prefix(piece);
        }
        return *this;
    }
    ChunkedText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    std::size_t size() const { return size_; }

    // Appends the text to `out` and empties this one.
    void moveTo(MallocText& out) {
        std::size_t left = size_;
        for (MappedBlock& chunk : chunks_) {
            const std::size_t piece = std::min(left, kChunkBytes);
            out += std::string_view(chunk.data(), piece);
            left -= piece;
            chunk.unmap();
        }
        chunks_.clear();
        end_ = nullptr;
        room_ = size_ = 0;
    }

private:
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

    void put(std::string_view text) {
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
        room_ -= text.size();
        size_ += text.size();
    }

    void addChunk() {
        end_ = chunks_.emplace_back(kChunkBytes).data();
        room_ = kChunkBytes;
    }

    std::vector<MappedBlock> chunks_;
    char* end_ = nullptr;
    std::size_t room_ = 0;
    std::size_t size_ = 0;
};

// Whether one of eight bytes is below 0x20, a quotation mark or a backslash.
bool mayNeedJsonEscape(std::uint64_t bytes) {
    const std::uint64_t control = (bytes - 0x20 * kEveryByte) & ~bytes & kHighBits;
    return control || hasByte(bytes, '"') || hasByte(bytes, '\\');
}

bool needsJsonEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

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

// The inside of a JSON string; runs of characters that need no escape are
// copied whole.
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

template <class Out>
class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(std::string_view name) {
        separate();
        writeString(name);
        out_ += ':';
        afterKey_ = true;
    }
    void string(std::string_view text) {
        separate();
        writeString(text);
    }
    void optionalString(const std::optional<std::string>& text) {
        if (text) {
            string(*text);
        } else {
            separate();
            out_ += "null";
        }
    }
    void number(std::uint64_t value) {
        separate();
        std::array<char, 24> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        out_ += std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
    }
    void boolean(bool value) {
        separate();
        out_ += value ? "true" : "false";
    }
    void stringArray(const Row& texts) {
        beginArray();
        for (const auto& text : texts) string(text);
        endArray();
    }
    // A value written elsewhere, moved in whole.
    void raw(ChunkedText& value) {
        separate();
        value.moveTo(out_);
    }

    void stringMember(std::string_view name, std::string_view text) {
        key(name);
        string(text);
    }
    void numberMember(std::string_view name, std::uint64_t value) {
        key(name);
        number(value);
    }
    void nullableMember(std::string_view name, const std::optional<std::string>& text) {
        key(name);
        optionalString(text);
    }
    void stringsMember(std::string_view name, const Row& texts) {
        key(name);
        stringArray(texts);
    }
    void rowsMember(std::string_view name, std::span<const Row> rows) {
        key(name);
        beginArray();
        for (const auto& row : rows) stringArray(row);
        endArray();
    }
    void rawMember(std::string_view name, ChunkedText& value) {
        key(name);
        raw(value);
    }

    Out& out() { return out_; }

private:
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        out_ += bracket;
        first_.pop_back();
    }
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    void writeString(std::string_view text) {
        out_ += '"';
        appendJsonEscaped(out_, text);
        out_ += '"';
    }

    Out out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// ---------------------------------------------------------------------------
// Document model: what the envelope holds of the document is written as the
// walk goes, already in its JSON form, so that no second copy is built.

// The document's HTML, held as the JSON string the envelope will hold; the
// size limit applies to the HTML itself.
class HtmlText {
public:
    HtmlText() { json_ += '"'; }

    std::size_t size() const { return size_; }

    // Markup, after the caller made sure it fits.
    void appendMarkup(std::string_view piece) {
        appendJsonEscaped(json_, piece);
        size_ += piece.size();
    }

    Status append(std::string_view piece) {
        if (piece.size() > kMaxHtmlBytes - size_) return fail(kTooLarge);
        appendMarkup(piece);
        return {};
    }

    // Text escaped into the HTML, measured before it is appended (unless even
    // its longest escape fits).
    Status appendText(std::string_view text) {
        const std::size_t room = kMaxHtmlBytes - size_;
        if (text.size() > room / 6 && escapedHtmlSize(text) > room) return fail(kTooLarge);
        std::size_t run = 0;
        std::size_t added = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            while (text.size() - i >= 8 && !mayNeedTextEscape(load8(text.data() + i))) i += 8;
            if (i == text.size()) break;
            const auto byte = static_cast<unsigned char>(text[i]);
            const std::string_view entity = htmlEntity(text[i]);
            if (entity.empty() && !needsJsonEscape(byte)) continue;
            json_ += text.substr(run, i - run);
            run = i + 1;
            if (entity.empty()) {
                appendJsonEscape(json_, byte);
            } else {
                json_ += entity;
                added += entity.size() - 1;
            }
        }
        json_ += text.substr(run);
        size_ += added;
        return {};
    }

    // Base64 needs no JSON escape.
    void appendBase64(std::string_view data) {
        std::array<char, 4096> encoded;
        for (std::size_t at = 0; at < data.size(); at += 3072) {
            const std::string_view piece = data.substr(at, 3072);
            encodeBase64(encoded.data(), piece);
            json_ += std::string_view(encoded.data(), base64Length(piece.size()));
        }
        size_ += base64Length(data.size());
    }

    // The JSON string, closed.
    ChunkedText& finish() {
        json_ += '"';
        return json_;
    }

private:
    // Whether one of eight bytes needs an HTML or a JSON escape.
    static bool mayNeedTextEscape(std::uint64_t bytes) {
        return mayNeedJsonEscape(bytes) || hasByte(bytes, '&') || hasByte(bytes, '<') || hasByte(bytes, '>');
    }

    ChunkedText json_;
    std::size_t size_ = 0;
};

struct DocxDocument {
    DocxDocument() {
        envelope.beginObject();
        envelope.key("document");
        envelope.beginObject();
        envelope.key("blocks");
        envelope.beginArray();
        tableParts.beginArray();
    }

    // The envelope itself, written up to the blocks as they are made: the
    // members that follow them are kept beside it until the end.
    JsonWriter<MallocText> envelope;
    std::uint64_t blockCount = 0;
    JsonWriter<ChunkedText> tableParts;
    std::uint64_t tablePartCount = 0;
    HtmlText html;
    std::uint64_t textCharacters = 0;
    std::uint64_t tableCount = 0;
    std::vector<std::uint64_t> tableRowCounts;
    std::uint64_t embeddedImageCount = 0;
    std::vector<std::string_view> warnings;
};

void addWarning(DocxDocument& document, std::string_view code) {
    if (std::find(document.warnings.begin(), document.warnings.end(), code) == document.warnings.end())
        document.warnings.push_back(code);
}

Status appendHtml(DocxDocument& document, std::string_view piece) { return document.html.append(piece); }

Status appendTextHtml(DocxDocument& document, std::string_view text) { return document.html.appendText(text); }

// A heading (with its level), a list item or a paragraph.
void addTextBlock(DocxDocument& document, std::optional<unsigned> level, bool listItem, std::string_view text) {
    auto& json = document.envelope;
    json.beginObject();
    json.stringMember("kind", level ? "heading" : listItem ? "listItem" : "paragraph");
    if (level) json.numberMember("level", *level);
    json.stringMember("text", text);
    json.endObject();
    ++document.blockCount;
}

void addTableBlock(DocxDocument& document, const Row& headers, std::span<const Row> rows) {
    auto& json = document.envelope;
    json.beginObject();
    json.stringsMember("headers", headers);
    json.stringMember("kind", "table");
    json.rowsMember("rows", rows);
    json.endObject();
    ++document.blockCount;
}

void addImageBlock(DocxDocument& document, const std::optional<std::string>& alt) {
    auto& json = document.envelope;
    json.beginObject();
    json.nullableMember("alt", alt);
    json.stringMember("kind", "image");
    json.endObject();
    ++document.blockCount;
}

struct DocxTablePart {
    std::uint64_t sourceBlockIndex = 0;
    std::uint64_t sourceTableIndex = 0;
    std::uint64_t partIndex = 0;
    std::uint64_t partCount = 0;
    std::uint64_t sourceDataRowCount = 0;
    std::uint64_t rowStart = 0;
    std::uint64_t rowEnd = 0;
    const Row& headers;
    std::span<const Row> rows;
    const std::optional<std::string>& caption;
};

void addTablePart(DocxDocument& document, const DocxTablePart& part) {
    auto& json = document.tableParts;
    json.beginObject();
    json.nullableMember("caption", part.caption);
    json.stringsMember("headers", part.headers);
    json.numberMember("partCount", part.partCount);
    json.numberMember("partIndex", part.partIndex);
    json.numberMember("rowEnd", part.rowEnd);
    json.numberMember("rowStart", part.rowStart);
    json.rowsMember("rows", part.rows);
    json.numberMember("sourceBlockIndex", part.sourceBlockIndex);
    json.numberMember("sourceDataRowCount", part.sourceDataRowCount);
    json.numberMember("sourceTableIndex", part.sourceTableIndex);
    json.endObject();
    ++document.tablePartCount;
}

// ---------------------------------------------------------------------------
// ZIP package over the input bytes (libzip, read only).

// Whether one of the "/"-separated components is exactly "..".
bool hasParentComponent(std::string_view path) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::size_t length = slash == std::string_view::npos ? std::string_view::npos : slash - start;
        if (path.substr(start, length) == "..") return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

class Package {
public:
    static Result<Package> open(std::span<const std::uint8_t> bytes) {
        // An empty input is not a ZIP archive (libzip would take it for an empty one).
        if (bytes.empty()) return fail(kInvalidDocument);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        zip_error_fini(&error);
        if (!source) return fail(kInvalidDocument);
        zip_error_init(&error);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!archive) {
            zip_source_free(source);
            return fail(kInvalidDocument);
        }
        return Package(ArchivePtr(archive));
    }

    zip_int64_t entryCount() const { return zip_get_num_entries(archive_.get(), 0); }

    bool contains(std::string_view name) const { return names_.contains(std::string(name)); }

    // Opens every entry, refuses unsafe or repeated names and caps the
    // declared sizes, alone and together; fills the name map on the way.
    Status examineEntries() {
        const zip_int64_t count = entryCount();
        std::uint64_t declaredTotal = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t stat;
            DOCX_TRY(openEntry(index, stat));
            const char* rawName = zip_get_name(archive_.get(), index, ZIP_FL_ENC_STRICT);
            if (!rawName) return fail(kInvalidDocument);
            const std::string name(rawName);
            if (!names_.emplace(name, index).second) return fail(kInvalidDocument);
            if (!isSafeEntryName(name)) return fail(kInvalidDocument);
            if (stat.size > kMaxPartBytes || stat.size > kMaxDeclaredTotal - declaredTotal) return fail(kTooLarge);
            declaredTotal += stat.size;
        }
        return {};
    }

    // The whole entry, inflated and checked against its CRC-32, read to its
    // end but never beyond one byte over the part cap; `take` is given each
    // piece as it is inflated.
    template <class Take>
    Status read(std::string_view name, Take take) const {
        const auto found = names_.find(std::string(name));
        if (found == names_.end()) return fail(kInvalidDocument);
        zip_stat_t stat;
        auto entry = openEntry(found->second, stat);
        if (!entry) return fail(entry.error());
        if (stat.size > kMaxPartBytes) return fail(kTooLarge);
        std::array<char, 65536> chunk;
        std::size_t size = 0;
        while (size <= kMaxPartBytes) {
            const std::size_t wanted = std::min<std::size_t>(chunk.size(), kMaxPartBytes + 1 - size);
            const zip_int64_t got = zip_fread(entry->get(), chunk.data(), wanted);
            if (got < 0) return fail(kInvalidDocument);
            if (got == 0) break;
            size += static_cast<std::size_t>(got);
            if (size <= kMaxPartBytes) take(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        }
        if (size > kMaxPartBytes) return fail(kTooLarge);
        return {};
    }

    Result<std::string> read(std::string_view name) const {
        std::string data;
        DOCX_TRY(read(name, [&](std::string_view piece) { data += piece; }));
        return data;
    }

private:
    explicit Package(ArchivePtr archive) : archive_(std::move(archive)) {}

    static bool isSafeEntryName(std::string_view name) {
        if (name.starts_with('/') || name.find('\\') != std::string_view::npos) return false;
        return !hasParentComponent(name);
    }

    // Debian's libzip also decodes bzip2, xz and zstd and knows several
    // ciphers; a package may use only stored and DEFLATE data in the clear.
    Result<EntryPtr> openEntry(zip_uint64_t index, zip_stat_t& stat) const {
        zip_stat_init(&stat);
        if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) return fail(kInvalidDocument);
        const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if ((stat.valid & needed) != needed) return fail(kInvalidDocument);
        if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) return fail(kInvalidDocument);
        if (stat.encryption_method != ZIP_EM_NONE) return fail(kInvalidDocument);
        zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
        if (!file) return fail(kInvalidDocument);
        return EntryPtr(file);
    }

    ArchivePtr archive_;
    std::unordered_map<std::string, zip_uint64_t> names_;
};

// ---------------------------------------------------------------------------
// XML: libxml2's SAX2 parser with namespaces, no DTD, no network, a node
// limit. The parts are read as events; no document tree is built.

void initialiseXml() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

// Never NOENT, DTDLOAD, DTDATTR or XINCLUDE. CDATA reads as text; the
// declared encoding is ignored because the bytes were checked as UTF-8.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The names the rules look at; every other name is Other.
enum class Name : std::uint8_t {
    Other,
    AlternateContent,
    Choice,
    Fallback,
    Relationship,
    blip,
    body,
    br,
    cr,
    del,
    docPr,
    drawing,
    gridBefore,
    gridCol,
    gridSpan,
    moveFrom,
    numPr,
    outlineLvl,
    p,
    pPr,
    pStyle,
    r,
    rPr,
    t,
    tab,
    tabs,
    tbl,
    tblGrid,
    tblHeader,
    tc,
    tcPr,
    tr,
    trPr,
    txbxContent,
    vanish,
};
constexpr std::array<std::string_view, 34> kElementNames{
    "AlternateContent", "Choice", "Fallback", "Relationship", "blip", "body", "br", "cr", "del",
    "docPr", "drawing", "gridBefore", "gridCol", "gridSpan", "moveFrom", "numPr", "outlineLvl", "p",
    "pPr", "pStyle", "r", "rPr", "t", "tab", "tabs", "tbl", "tblGrid", "tblHeader",
    "tc", "tcPr", "tr", "trPr", "txbxContent", "vanish"};

enum class Attr : std::uint8_t { Other, ContentType, Id, PartName, Target, TargetMode, Type, descr, embed, title, val };
constexpr std::array<std::string_view, 10> kAttributeNames{
    "ContentType", "Id", "PartName", "Target", "TargetMode", "Type", "descr", "embed", "title", "val"};

// The parser hands out its dictionary's one copy of every name, so a name is
// known by its address: interned once per parse, found by a pointer hash.
class NameTable {
public:
    template <std::size_t N>
    NameTable(xmlDictPtr dict, const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i) {
            const xmlChar* key = xmlDictLookup(dict, reinterpret_cast<const xmlChar*>(names[i].data()),
                                               static_cast<int>(names[i].size()));
            if (!key) throw std::bad_alloc();
            std::size_t slot = hash(key);
            while (slots_[slot].key) slot = (slot + 1) % kSlots;
            slots_[slot] = {key, static_cast<std::uint8_t>(i + 1)};
        }
    }

    std::uint8_t find(const xmlChar* name) const {
        for (std::size_t slot = hash(name);; slot = (slot + 1) % kSlots) {
            if (slots_[slot].key == name) return slots_[slot].code;
            if (!slots_[slot].key) return 0;
        }
    }

private:
    static constexpr std::size_t kSlots = 128;
    static std::size_t hash(const xmlChar* key) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 57);
    }
    struct Slot {
        const xmlChar* key = nullptr;
        std::uint8_t code = 0;
    };
    std::array<Slot, kSlots> slots_{};
};

// Where an ampersand stood for itself the parser hands "&#38;" on (its form
// for trees that keep entity references); the value read has "&".
std::string attributeText(const xmlChar* begin, const xmlChar* end) {
    const std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    std::string text;
    text.reserve(raw.size());
    std::size_t from = 0;
    for (std::size_t at = raw.find("&#38;"); at != std::string_view::npos; at = raw.find("&#38;", from)) {
        text.append(raw.substr(from, at - from)) += '&';
        from = at + 5;
    }
    return text.append(raw.substr(from));
}

class Attributes {
public:
    Attributes(const xmlChar** raw, int count, const NameTable& names) : raw_(raw), count_(count), names_(names) {}

    // The first attribute of that local name, in any namespace.
    std::optional<std::string> value(Attr name) const {
        for (int i = 0; i < count_; ++i) {
            const xmlChar** attribute = raw_ + 5 * i;  // local name, prefix, URI, value, end of value
            // A prefix bound to no namespace keeps its qualified name, which is none of ours.
            if (attribute[1] && !attribute[2]) continue;
            if (names_.find(attribute[0]) == static_cast<std::uint8_t>(name))
                return attributeText(attribute[3], attribute[4]);
        }
        return std::nullopt;
    }

private:
    const xmlChar** raw_;
    int count_;
    const NameTable& names_;
};

struct XmlElement {
    Name name;
    bool word;  // in one of the two WordprocessingML main namespaces
    Attributes attributes;
};

// What a part's reader is told, in document order.
class XmlSink {
public:
    virtual ~XmlSink() = default;
    virtual void startElement(const XmlElement& element) = 0;
    virtual void endElement() = 0;
    virtual void characters(std::string_view) {}
    virtual void otherNode() {}  // a comment or a processing instruction
};

// Off only for "0", "false" and "off", as Office Open XML defines its on/off values.
bool isOn(const std::optional<std::string>& value) {
    return !value || (*value != "0" && *value != "false" && *value != "off");
}

struct ContextFreer {
    void operator()(xmlParserCtxtPtr context) const {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};
using ContextPtr = std::unique_ptr<xmlParserCtxt, ContextFreer>;

// A part as the parser will read it: libxml2 exempts only its own memory
// inputs from its lookup limit, so it holds its own copy, filled here piece
// by piece as the part is inflated rather than copied whole from ours.
class XmlInput {
public:
    void append(std::string_view piece) {
        if (failed_) return;
        if (!context_) {
            initialiseXml();
            context_.reset(xmlCreateMemoryParserCtxt(piece.data(), static_cast<int>(piece.size())));
            failed_ = !context_;
        } else {
            failed_ = xmlParserInputBufferPush(context_->input->buf, static_cast<int>(piece.size()), piece.data()) < 0;
        }
    }

    // The whole part; empty when it was, or when it could not be held.
    std::string_view text() const {
        if (failed_ || !context_) return {};
        const xmlBufPtr buffer = context_->input->buf->buffer;
        return {reinterpret_cast<const char*>(xmlBufContent(buffer)), xmlBufUse(buffer)};
    }

    // The parser, set at the start of the whole part; null when there is none.
    ContextPtr take() {
        if (failed_) return nullptr;
        if (context_) {
            xmlParserInputPtr input = context_->input;
            input->base = input->cur = xmlBufContent(input->buf->buffer);
            input->end = xmlBufEnd(input->buf->buffer);
        }
        return std::move(context_);
    }

private:
    ContextPtr context_;
    bool failed_ = false;
};

// One parse: the node limit, the text node limit and the names, between
// libxml2's callbacks and a sink.
class XmlReader {
public:
    // The whole part is checked before the parser starts on it.
    static Status read(XmlInput& input, XmlSink& sink) {
        const std::string_view text = input.text();
        if (!isValidUtf8(text)) return fail(kInvalidDocument);
        // XML never holds U+0000; refusing it also rules out UTF-16 detection.
        if (text.find('\0') != std::string_view::npos) return fail(kInvalidDocument);
        const auto context = input.take();
        if (!context) return fail(kInvalidDocument);
        XmlReader reader(context.get(), sink);
        const bool wellFormed = reader.parse();
        if (reader.failure_) std::rethrow_exception(reader.failure_);
        if (!wellFormed) return fail(kInvalidDocument);
        // A parse stopped at an overlong text node keeps what it read (as a
        // tree would): the elements still open end here.
        while (!reader.lastIsText_.empty()) {
            reader.lastIsText_.pop_back();
            sink.endElement();
        }
        return {};
    }

private:
    static constexpr std::size_t kDiscardBytes = std::size_t{1} << 18;

    XmlReader(xmlParserCtxtPtr context, XmlSink& sink)
        : context_(context),
          sink_(sink),
          elements_(context->dict, kElementNames),
          attributes_(context->dict, kAttributeNames) {}

    bool parse() {
        context_->_private = this;
        xmlCtxtUseOptions(context_, kParseOptions);
        xmlSAXHandler* sax = context_->sax;
        sax->serror = ignoreError;
        sax->internalSubset = refuseDocumentType;
        sax->startElementNs = startElement;
        sax->endElementNs = endElement;
        sax->characters = characters;
        sax->ignorableWhitespace = characters;
        sax->comment = comment;
        sax->processingInstruction = instruction;
        xmlSwitchEncoding(context_, XML_CHAR_ENCODING_UTF8);
        const int status = xmlParseDocument(context_);
        return status == 0 && context_->wellFormed && !refused_ && context_->myDoc;
    }

    static XmlReader& of(void* context) {
        return *static_cast<XmlReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }

    // The sink's exceptions must not cross libxml2: the parse stops and the
    // exception goes on after it.
    template <class Call>
    void deliver(Call call) {
        try {
            call();
        } catch (...) {
            failure_ = std::current_exception();
            xmlStopParser(context_);
        }
    }

    // Counts one node; past the limit the parser stops and the part is refused.
    bool admitNode() {
        if (++nodes_ <= kMaxXmlNodes) return true;
        refused_ = true;
        xmlStopParser(context_);
        return false;
    }

    // A node other than text ends the text node being read in its parent.
    void addChild() {
        if (!lastIsText_.empty()) lastIsText_.back() = 0;
    }

    bool isWordNamespace(const xmlChar* uri) {
        if (!uri) return false;
        if (uri == wordUri_) return true;
        if (uri == otherUri_) return false;
        const std::string_view text(reinterpret_cast<const char*>(uri));
        const bool word = text == kWordNamespace || text == kStrictWordNamespace;
        (word ? wordUri_ : otherUri_) = uri;
        return word;
    }

    static void startElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int,
                             const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
        XmlReader& reader = of(context);
        if (!reader.admitNode()) return;
        reader.discardRead();
        reader.addChild();
        reader.lastIsText_.push_back(0);
        // A prefix bound to no namespace keeps its qualified name, which is none of ours.
        const Name name = prefix && !uri ? Name::Other : static_cast<Name>(reader.elements_.find(localName));
        const XmlElement element{name, reader.isWordNamespace(uri),
                                 Attributes(attributes, attributeCount, reader.attributes_)};
        reader.deliver([&] { reader.sink_.startElement(element); });
    }

    static void endElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        XmlReader& reader = of(context);
        reader.lastIsText_.pop_back();
        reader.addChild();
        reader.deliver([&] { reader.sink_.endElement(); });
    }

    // Adjacent character data joins one text node, so only a new node counts.
    // A text node grows to XML_MAX_TEXT_LENGTH through its later pieces (its
    // first is not measured); past that the parser stops as it would for a
    // tree, and what was read before stands.
    static void characters(void* context, const xmlChar* text, int length) {
        XmlReader& reader = of(context);
        if (reader.lastIsText_.empty()) return;
        const auto size = static_cast<std::size_t>(length);
        if (!reader.lastIsText_.back()) {
            if (!reader.admitNode()) return;
            reader.lastIsText_.back() = 1;
            reader.textBytes_ = size;
        } else if (reader.textBytes_ + size > XML_MAX_TEXT_LENGTH) {
            reader.context_->errNo = XML_ERR_NO_MEMORY;
            reader.context_->instate = XML_PARSER_EOF;
            reader.context_->disableSAX = 1;
            return;
        } else {
            reader.textBytes_ += size;
        }
        reader.deliver([&] { reader.sink_.characters(std::string_view(reinterpret_cast<const char*>(text), size)); });
    }

    static void otherNode(void* context) {
        XmlReader& reader = of(context);
        if (!reader.admitNode()) return;
        reader.addChild();
        reader.deliver([&] { reader.sink_.otherNode(); });
    }
    static void comment(void* context, const xmlChar*) { otherNode(context); }
    static void instruction(void* context, const xmlChar*, const xmlChar*) { otherNode(context); }

    static void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        // Called before the internal subset is read, so no entity is ever declared.
        of(context).refused_ = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }

    static void ignoreError(void*, xmlErrorPtr) {}

    // The parser's copy of the text is given back behind it as it goes: it
    // never reads again what lies before the previous start tag's end (a
    // start tag's attributes point into the text only while it is reported).
    // Places are counted from the start of the text, as the parser counts
    // them, since it may move what is left of it to the start of its buffer.
    void discardRead() {
        const xmlParserInputPtr input = context_->input;
        const auto* base = reinterpret_cast<const char*>(input->base);
        const std::size_t consumed = input->consumed;
        const std::size_t from = std::max(discarded_, consumed);
        const auto held = static_cast<std::size_t>(input->end - input->base);
        if (lastStart_ > from && lastStart_ - from >= kDiscardBytes && lastStart_ - consumed <= held) {
            discardPages(base + (from - consumed), base + (lastStart_ - consumed));
            discarded_ = lastStart_;
        }
        lastStart_ = consumed + static_cast<std::size_t>(input->cur - input->base);
    }

    xmlParserCtxtPtr context_;
    std::size_t discarded_ = 0;  // of the parser's text, from its start
    std::size_t lastStart_ = 0;  // the parser's place at the previous start tag
    XmlSink& sink_;
    NameTable elements_;
    NameTable attributes_;
    std::size_t nodes_ = 0;
    bool refused_ = false;
    std::exception_ptr failure_;
    std::vector<char> lastIsText_;  // per open element: whether its last child is a text node
    std::size_t textBytes_ = 0;     // of the text node being read
    const xmlChar* wordUri_ = nullptr;
    const xmlChar* otherUri_ = nullptr;
};

// ---------------------------------------------------------------------------
// A kept element: a paragraph, table, run, drawing or alternate content read
// whole, because the rules inside it look ahead (a run's properties, a later
// "Choice", a paragraph's properties, a drawing's description, a table's
// grid and row properties).

constexpr std::uint32_t kNoNode = UINT32_MAX;

// Text kept from the part: an attribute value or the text of a `t` element.
struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;
};

// Elements are stored in document order, so the descendants of an element
// are the ones after it up to its `last`.
struct TreeNode {
    std::uint32_t parent;
    std::uint32_t last;
    std::uint32_t firstChoice = kNoNode;  // its first child named "Choice"
    std::uint32_t docPr = kNoNode;        // a drawing's first "docPr" descendant
    Name name;
    bool word;
    bool flag = false;  // a run: hidden by its properties; a vanish or tblHeader: on
    Span first;         // "val", "embed", "descr" or a `t` element's text
    Span second;        // a "docPr"'s "title"
};

class Tree {
public:
    const TreeNode& operator[](std::uint32_t index) const { return nodes_[index]; }
    bool is(std::uint32_t index, Name name) const { return nodes_[index].name == name; }
    bool isWord(std::uint32_t index, Name name) const { return nodes_[index].word && nodes_[index].name == name; }
    std::uint32_t parent(std::uint32_t index) const { return nodes_[index].parent; }
    std::uint32_t last(std::uint32_t index) const { return nodes_[index].last; }
    std::uint32_t firstChild(std::uint32_t index) const { return last(index) > index ? index + 1 : kNoNode; }
    std::uint32_t nextSibling(std::uint32_t index) const {
        const std::uint32_t up = parent(index);
        const std::uint32_t next = last(index) + 1;
        return up != kNoNode && next <= last(up) ? next : kNoNode;
    }
    std::optional<std::string_view> text(const Span& span) const {
        if (!span.present) return std::nullopt;
        return std::string_view(texts_).substr(span.offset, span.length);
    }

    bool complete() const { return open_.empty() && !nodes_.empty(); }

    void clear() {
        nodes_.clear();
        open_.clear();
        texts_.clear();
        drawings_.clear();
    }

    void start(const XmlElement& element) {
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        const std::uint32_t up = open_.empty() ? kNoNode : open_.back().index;
        if (up != kNoNode) open_.back().firstChild = FirstChild::Ended;
        TreeNode& node = nodes_.emplace_back(
            TreeNode{.parent = up, .last = index, .name = element.name, .word = element.word, .first = {}, .second = {}});
        keepAttributes(node, element);
        if (up != kNoNode && node.name == Name::Choice && nodes_[up].firstChoice == kNoNode) nodes_[up].firstChoice = index;
        if (node.word && node.name == Name::vanish && node.flag && up != kNoNode && isWord(up, Name::rPr)) {
            const std::uint32_t run = parent(up);
            if (run != kNoNode && isWord(run, Name::r)) nodes_[run].flag = true;
        }
        if (node.word && node.name == Name::drawing) drawings_.push_back(index);
        if (node.name == Name::docPr) {
            for (const std::uint32_t drawing : drawings_) nodes_[drawing].docPr = index;
            drawings_.clear();
        }
        open_.push_back({index, FirstChild::None});
    }

    void end() {
        const std::uint32_t index = open_.back().index;
        open_.pop_back();
        nodes_[index].last = static_cast<std::uint32_t>(nodes_.size() - 1);
        if (!drawings_.empty() && drawings_.back() == index) drawings_.pop_back();
    }

    // Only a `t` element's first child matters, when that child is text.
    void characters(std::string_view text) {
        Open& open = open_.back();
        if (open.firstChild == FirstChild::Ended || !isWord(open.index, Name::t)) return;
        Span& span = nodes_[open.index].first;
        if (open.firstChild == FirstChild::None) {
            open.firstChild = FirstChild::Text;
            span = {static_cast<std::uint32_t>(texts_.size()), 0, true};
        }
        texts_.append(text);
        span.length += static_cast<std::uint32_t>(text.size());
    }

    void otherNode() { open_.back().firstChild = FirstChild::Ended; }

private:
    enum class FirstChild : std::uint8_t { None, Text, Ended };
    struct Open {
        std::uint32_t index;
        FirstChild firstChild;
    };

    Span keep(const std::optional<std::string>& value) {
        if (!value) return {};
        const Span span{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(value->size()), true};
        texts_ += *value;
        return span;
    }

    void keepAttributes(TreeNode& node, const XmlElement& element) {
        const Attributes& attributes = element.attributes;
        switch (node.name) {
        case Name::vanish:
        case Name::tblHeader: node.flag = isOn(attributes.value(Attr::val)); break;
        case Name::pStyle:
        case Name::outlineLvl:
        case Name::gridBefore:
        case Name::gridSpan: node.first = keep(attributes.value(Attr::val)); break;
        case Name::blip: node.first = keep(attributes.value(Attr::embed)); break;
        case Name::docPr:
            node.first = keep(attributes.value(Attr::descr));
            node.second = keep(attributes.value(Attr::title));
            break;
        default: break;
        }
    }

    std::vector<TreeNode> nodes_;
    std::vector<Open> open_;
    std::string texts_;
    std::vector<std::uint32_t> drawings_;  // open drawings without a "docPr" yet
};

// ---------------------------------------------------------------------------
// Visibility

// Whether the element hides itself and everything inside it.
bool hidesItself(const Tree& tree, std::uint32_t index) {
    const TreeNode& node = tree[index];
    switch (node.name) {
    case Name::Fallback:
        return node.parent != kNoNode && tree.is(node.parent, Name::AlternateContent) &&
               tree[node.parent].firstChoice != kNoNode;
    case Name::Choice: return node.parent != kNoNode && tree[node.parent].firstChoice != index;
    case Name::del:
    case Name::moveFrom: return node.word;
    case Name::r: return node.word && node.flag;
    default: return false;
    }
}

// The element and its ancestors in the kept element (whose surroundings are visible).
bool isVisible(const Tree& tree, std::uint32_t index) {
    for (; index != kNoNode; index = tree.parent(index))
        if (hidesItself(tree, index)) return false;
    return true;
}

// Visits `root` (already known visible) and its visible descendants in
// document order, not entering the elements for which `enter` is false
// (after visiting them); a hidden element hides its whole subtree.
template <class Visit, class Enter>
Status visit(const Tree& tree, std::uint32_t root, Visit visitor, Enter enter) {
    for (std::uint32_t index = root; index <= tree.last(root);) {
        const bool hidden = index != root && hidesItself(tree, index);
        if (!hidden) DOCX_TRY(visitor(index));
        index = !hidden && (index == root || enter(index)) ? index + 1 : tree.last(index) + 1;
    }
    return {};
}

template <class Visit>
Status visit(const Tree& tree, std::uint32_t root, Visit visitor) {
    return visit(tree, root, visitor, [](std::uint32_t) { return true; });
}

std::uint32_t firstWordChild(const Tree& tree, std::uint32_t index, Name name) {
    if (index == kNoNode) return kNoNode;
    for (std::uint32_t child = tree.firstChild(index); child != kNoNode; child = tree.nextSibling(child))
        if (tree.isWord(child, name)) return child;
    return kNoNode;
}

// The first `name` among the children of the element's `container` children.
std::uint32_t firstWordGrandchild(const Tree& tree, std::uint32_t index, Name container, Name name) {
    for (std::uint32_t child = tree.firstChild(index); child != kNoNode; child = tree.nextSibling(child))
        if (tree.isWord(child, container))
            if (const std::uint32_t found = firstWordChild(tree, child, name); found != kNoNode) return found;
    return kNoNode;
}

// Whether a `container` child of the element holds a `property` that is on.
bool hasPropertyOn(const Tree& tree, std::uint32_t index, Name container, Name property) {
    for (std::uint32_t child = tree.firstChild(index); child != kNoNode; child = tree.nextSibling(child)) {
        if (!tree.isWord(child, container)) continue;
        for (std::uint32_t element = tree.firstChild(child); element != kNoNode; element = tree.nextSibling(element))
            if (tree.isWord(element, property) && tree[element].flag) return true;
    }
    return false;
}

bool hasWordDescendant(const Tree& tree, std::uint32_t index, Name name) {
    for (std::uint32_t node = index + 1; node <= tree.last(index); ++node)
        if (tree.isWord(node, name)) return true;
    return false;
}

std::optional<std::string> valOf(const Tree& tree, std::uint32_t index) {
    if (index == kNoNode) return std::nullopt;
    const auto value = tree.text(tree[index].first);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::string_view textOf(const Tree& tree, std::uint32_t index) { return tree.text(tree[index].first).value_or(""); }

bool isTabStop(const Tree& tree, std::uint32_t tab) {
    const std::uint32_t up = tree.parent(tab);
    return up != kNoNode && tree.isWord(up, Name::tabs);
}

bool isTextBox(const Tree& tree, std::uint32_t index) { return tree.isWord(index, Name::txbxContent); }

// ---------------------------------------------------------------------------
// Body walk

struct DocxConverter {
    explicit DocxConverter(Package package) : archive(std::move(package)) {}

    DocxDocument document;
    Package archive;
    std::unordered_map<std::string, std::string> relationships;
    unsigned depth = 0;
    std::uint64_t cellCount = 0;
    std::uint64_t cellLimit = kCellLimit;
    std::uint64_t renderedCellCount = 0;
};

// The paragraph's text; with `textBoxes`, also the text of the text boxes anchored in it.
std::string paragraphText(const Tree& tree, std::uint32_t paragraph, bool textBoxes = true) {
    std::string text;
    if (!isVisible(tree, paragraph)) return text;
    (void)visit(
        tree, paragraph,
        [&](std::uint32_t node) -> Status {
            if (tree.isWord(node, Name::t)) text += textOf(tree, node);
            else if (tree.isWord(node, Name::tab) && !isTabStop(tree, node)) text += '\t';
            else if (tree.isWord(node, Name::br) || tree.isWord(node, Name::cr)) text += '\n';
            return {};
        },
        [&](std::uint32_t node) { return textBoxes || !isTextBox(tree, node); });
    return text;
}

std::optional<unsigned> headingLevel(const Tree& tree, std::uint32_t properties, std::string_view style) {
    if (const std::uint32_t outline = firstWordChild(tree, properties, Name::outlineLvl); outline != kNoNode) {
        const auto level = parseSmallNumber(valOf(tree, outline).value_or(""));
        if (level && *level <= 5) return *level + 1;
    }
    if (style.size() >= 8 && style.starts_with("heading")) {
        const auto level = parseSmallNumber(style.substr(7));
        if (level && *level >= 1 && *level <= 6) return *level;
    }
    return std::nullopt;
}

// What a drawing says of its pictures: its first "docPr" descendant's
// "descr" and "title".
struct DrawingText {
    bool found = false;
    std::optional<std::string> descr;
    std::optional<std::string> title;
};

// The walk of one kept element, after it has ended. `around` describes the
// drawing around the kept element, when one is.
class TreeWalk {
public:
    TreeWalk(DocxConverter& converter, const Tree& tree, const DrawingText* around = nullptr)
        : converter_(converter), tree_(tree), around_(around) {}

    // An element among the children of a visible one, as a body walk takes each.
    Status walkChild(std::uint32_t element) {
        if (hidesItself(tree_, element)) return {};
        if (tree_.isWord(element, Name::p)) return convertParagraph(element);
        if (tree_.isWord(element, Name::tbl)) return convertTable(element);
        return walkBody(element);
    }

    // Walks an element known to be visible, so each child's own test settles
    // whether it is visible.
    Status walkBody(std::uint32_t element) {
        if (converter_.depth >= kMaxDepth) return fail(kTooLarge);
        ++converter_.depth;
        for (std::uint32_t child = tree_.firstChild(element); child != kNoNode; child = tree_.nextSibling(child))
            DOCX_TRY(walkChild(child));
        --converter_.depth;
        return {};
    }

    Status convertParagraph(std::uint32_t paragraph);
    Status convertTable(std::uint32_t table);
    Status renderImage(std::uint32_t picture);

    DocxConverter& converter() { return converter_; }
    const Tree& tree() const { return tree_; }

private:
    std::optional<std::string> alternativeText(std::uint32_t picture) const;

    DocxConverter& converter_;
    const Tree& tree_;
    const DrawingText* around_;
};

class ParagraphWriter {
public:
    ParagraphWriter(TreeWalk& walk, std::optional<unsigned> level, bool listItem)
        : walk_(walk), tree_(walk.tree()), level_(level), listItem_(listItem) {}

    Status begin() {
        DOCX_TRY(appendHtml(document(), tagged("<", ">")));
        if (listItem_) DOCX_TRY(appendHtml(document(), "\u2022 "));
        return {};
    }

    Status visit(std::uint32_t node) {
        if (tree_.isWord(node, Name::t)) return addText(textOf(tree_, node));
        if (tree_.isWord(node, Name::tab) && !isTabStop(tree_, node)) return addText(" ");
        if (tree_.isWord(node, Name::br) || tree_.isWord(node, Name::cr)) return addText("\n", "<br>");
        if (tree_.is(node, Name::blip)) {
            // White space alone is carried on to the text after the image.
            if (pendingVisible_) cutBlock();
            return walk_.renderImage(node);
        }
        if (isTextBox(tree_, node)) {
            // A text box's paragraphs stand on their own between the two parts of this one.
            DOCX_TRY(end());
            DOCX_TRY(walk_.walkBody(node));
            return appendHtml(document(), tagged("<", ">"));
        }
        return {};
    }

    Status end() {
        if (pendingVisible_) cutBlock();
        return appendHtml(document(), tagged("</", ">\n"));
    }

private:
    DocxDocument& document() { return walk_.converter().document; }

    // The element's tag between `before` and `after`.
    std::string tagged(std::string_view before, std::string_view after) const {
        std::string text(before);
        if (level_) text.append({'h', static_cast<char>('0' + *level_)});
        else text += 'p';
        return text.append(after);
    }

    // The text, and in the HTML the text escaped or the piece given.
    Status addText(std::string_view text, std::optional<std::string_view> html = std::nullopt) {
        pending_ += text;
        pendingVisible_ = pendingVisible_ || hasVisibleCharacter(text);
        return html ? appendHtml(document(), *html) : appendTextHtml(document(), text);
    }

    void cutBlock() {
        addTextBlock(document(), level_, listItem_, pending_);
        pending_.clear();
        pendingVisible_ = false;
    }

    TreeWalk& walk_;
    const Tree& tree_;
    std::optional<unsigned> level_;
    bool listItem_;
    std::string pending_;
    bool pendingVisible_ = false;  // whether pending_ holds a character other than white space
};

Status TreeWalk::convertParagraph(std::uint32_t paragraph) {
    // Text boxes count as the paragraphs they become.
    converter_.document.textCharacters += scalarCount(paragraphText(tree_, paragraph, false));
    const std::uint32_t properties = firstWordChild(tree_, paragraph, Name::pPr);
    const std::string style =
        lowerAscii(valOf(tree_, firstWordChild(tree_, properties, Name::pStyle)).value_or(""));
    ParagraphWriter writer(*this, headingLevel(tree_, properties, style),
                           firstWordChild(tree_, properties, Name::numPr) != kNoNode);
    DOCX_TRY(writer.begin());
    DOCX_TRY(visit(
        tree_, paragraph, [&](std::uint32_t node) { return writer.visit(node); },
        [&](std::uint32_t node) { return !isTextBox(tree_, node); }));
    return writer.end();
}

// The main part: the body's containers are followed as they come, and each
// element kept whole below them is converted when it ends, then dropped.
class BodyReader final : public XmlSink {
public:
    explicit BodyReader(DocxConverter& converter) : converter_(converter) {}

    void startElement(const XmlElement& element) override {
        if (!status_) return;  // after an error only the parse itself matters
        if (skipped_ > 0) {
            ++skipped_;
        } else if (keeping_ || (!frames_.empty() && frames_.back().container)) {
            startInBody(element);
        } else {
            startOutside(element);
        }
    }

    void endElement() override {
        if (!status_) return;
        if (skipped_ > 0) {
            --skipped_;
        } else if (keeping_) {
            tree_.end();
            if (tree_.complete()) endKept();
        } else {
            const Frame frame = frames_.back();
            frames_.pop_back();
            if (frame.container) --converter_.depth;
            if ((frame.watchVanish && frame.vanished) || (frame.watchChoice && frame.hasChoice)) bodyHidden_ = true;
            if (aroundFrame_ && *aroundFrame_ == frames_.size() && frame.drawingText >= 0)
                around_ = drawingTexts_[static_cast<std::size_t>(frame.drawingText)];
        }
    }

    void characters(std::string_view text) override {
        if (status_ && !skipped_ && keeping_) tree_.characters(text);
    }

    void otherNode() override {
        if (status_ && !skipped_ && keeping_) tree_.otherNode();
    }

    // After the part was read whole.
    Status finish() {
        if (!status_) return status_;
        if (!bodyFound_) return fail(kInvalidDocument);
        if (keptBody_ && !bodyHidden_) return TreeWalk(converter_, tree_, aroundFrame_ ? &around_ : nullptr).walkBody(0);
        return {};
    }

private:
    // An open element outside the kept ones: a container of the body, or
    // one around the body.
    struct Frame {
        Name name;
        bool word;
        bool container = false;     // walked as part of the body
        bool hasChoice = false;     // a child named "Choice" was seen
        bool hiddenChoice = false;  // named "Choice", after another
        bool vanished = false;      // a run hidden by its properties
        bool watchVanish = false;   // an undecided run around the body
        bool watchChoice = false;   // the parent of an undecided "Fallback" around the body
        int drawingText = -1;       // a drawing's description, in drawingTexts_
    };
    enum class Visibility { Visible, Hidden, Undecided };

    static bool isKeptWhole(const XmlElement& element) {
        if (element.name == Name::AlternateContent) return true;
        return element.word && (element.name == Name::p || element.name == Name::tbl || element.name == Name::r ||
                                element.name == Name::drawing);
    }

    void startInBody(const XmlElement& element) {
        if (keeping_) return tree_.start(element);
        Frame& parent = frames_.back();
        const bool laterChoice = element.name == Name::Choice && std::exchange(parent.hasChoice, true);
        if (laterChoice || (element.word && (element.name == Name::del || element.name == Name::moveFrom))) {
            skipped_ = 1;
        } else if (isKeptWhole(element)) {
            keep(element);
        } else {
            enterContainer(element);
        }
    }

    void startOutside(const XmlElement& element) {
        Frame frame{element.name, element.word};
        if (!frames_.empty()) {
            Frame& parent = frames_.back();
            if (element.name == Name::Choice) frame.hiddenChoice = std::exchange(parent.hasChoice, true);
            if (element.word && element.name == Name::vanish && parent.word && parent.name == Name::rPr &&
                frames_.size() >= 2) {
                Frame& run = frames_[frames_.size() - 2];
                if (run.word && run.name == Name::r && isOn(element.attributes.value(Attr::val))) run.vanished = true;
            }
        }
        if (element.name == Name::docPr)
            describeOpenDrawings({true, element.attributes.value(Attr::descr), element.attributes.value(Attr::title)});
        if (bodyFound_ || !element.word || element.name != Name::body) {
            frames_.push_back(frame);
            return;
        }
        bodyFound_ = true;
        switch (bodyVisibility()) {
        case Visibility::Hidden: skipped_ = 1; break;
        case Visibility::Visible: enterContainer(element); break;
        case Visibility::Undecided:
            keptBody_ = true;
            keep(element);
        }
    }

    // The body's ancestors, as far as they are known at its start; an
    // undecided one is watched until it ends.
    Visibility bodyVisibility() {
        bool undecided = false;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            Frame& frame = frames_[i];
            if (frame.name == Name::Fallback) {
                if (i == 0 || frames_[i - 1].name != Name::AlternateContent) continue;
                if (frames_[i - 1].hasChoice) return Visibility::Hidden;
                frames_[i - 1].watchChoice = undecided = true;
            } else if (frame.name == Name::Choice) {
                if (frame.hiddenChoice) return Visibility::Hidden;
            } else if (frame.word && (frame.name == Name::del || frame.name == Name::moveFrom)) {
                return Visibility::Hidden;
            } else if (frame.word && frame.name == Name::r) {
                if (frame.vanished) return Visibility::Hidden;
                frame.watchVanish = undecided = true;
            } else if (frame.word && frame.name == Name::drawing) {
                // Its description may come after the body.
                aroundFrame_ = i;
                undecided = true;
            }
        }
        return undecided ? Visibility::Undecided : Visibility::Visible;
    }

    void enterContainer(const XmlElement& element) {
        if (converter_.depth >= kMaxDepth) {
            status_ = fail(kTooLarge);
            return;
        }
        ++converter_.depth;
        Frame frame{element.name, element.word};
        frame.container = true;
        frames_.push_back(frame);
    }

    void keep(const XmlElement& element) {
        keeping_ = true;
        tree_.start(element);
    }

    void endKept() {
        keeping_ = false;
        if (!keptBody_) {
            status_ = TreeWalk(converter_, tree_).walkChild(0);
            tree_.clear();
            return;
        }
        // Walked once its surroundings are known.
        for (std::uint32_t node = 0; node <= tree_.last(0); ++node) {
            if (!tree_.is(node, Name::docPr)) continue;
            describeOpenDrawings({true, valueOf(tree_[node].first), valueOf(tree_[node].second)});
            break;
        }
    }

    std::optional<std::string> valueOf(const Span& span) const {
        const auto text = tree_.text(span);
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }

    // A "docPr" describes every open drawing not yet described.
    void describeOpenDrawings(DrawingText text) {
        const auto index = static_cast<int>(drawingTexts_.size());
        bool used = false;
        for (Frame& frame : frames_) {
            if (!frame.word || frame.name != Name::drawing || frame.drawingText >= 0) continue;
            frame.drawingText = index;
            used = true;
        }
        if (used) drawingTexts_.push_back(std::move(text));
    }

    DocxConverter& converter_;
    std::vector<Frame> frames_;
    Tree tree_;
    bool keeping_ = false;
    std::size_t skipped_ = 0;  // depth inside a hidden element
    bool bodyFound_ = false;
    bool keptBody_ = false;
    bool bodyHidden_ = false;
    std::optional<std::size_t> aroundFrame_;  // the nearest drawing around a kept body
    std::vector<DrawingText> drawingTexts_;
    DrawingText around_;
    Status status_;
};

// ---------------------------------------------------------------------------
// Tables

struct PartRange {
    std::size_t start;
    std::size_t end;
};

std::uint64_t rowCost(const Row& row) {
    if (row.empty()) return 1;
    std::uint64_t cost = 3 * (row.size() - 1) + 1;
    for (const auto& cell : row) cost += cell.size();
    return cost;
}

std::string cellText(const Tree& tree, std::uint32_t cell) {
    std::string text;
    bool first = true;
    for (std::uint32_t node = cell + 1; node <= tree.last(cell);) {
        if (!tree.isWord(node, Name::p)) {
            ++node;
            continue;
        }
        if (!first) text += " / ";
        text += paragraphText(tree, node);
        first = false;
        node = tree.last(node) + 1;
    }
    return text;
}

std::uint64_t gridColumnCount(const Tree& tree, std::uint32_t table) {
    std::uint64_t columns = 0;
    for (std::uint32_t grid = tree.firstChild(table); grid != kNoNode; grid = tree.nextSibling(grid)) {
        if (!tree.isWord(grid, Name::tblGrid)) continue;
        for (std::uint32_t column = tree.firstChild(grid); column != kNoNode; column = tree.nextSibling(column))
            if (tree.isWord(column, Name::gridCol)) ++columns;
    }
    return columns;
}

class TableConverter {
public:
    TableConverter(TreeWalk& walk, std::uint32_t table) : walk_(walk), tree_(walk.tree()), table_(table) {}

    Status convert() {
        std::vector<std::uint32_t> rowElements;
        for (std::uint32_t child = tree_.firstChild(table_); child != kNoNode; child = tree_.nextSibling(child))
            if (tree_.isWord(child, Name::tr)) rowElements.push_back(child);
        if (rowElements.size() > kMaxTableRows) return fail(kTooLarge);
        document().tableCount += 1;
        document().tableRowCounts.push_back(rowElements.size());
        const bool headerFlag =
            !rowElements.empty() && hasPropertyOn(tree_, rowElements.front(), Name::trPr, Name::tblHeader);
        columns_ = gridColumnCount(tree_, table_);
        for (const std::uint32_t row : rowElements) DOCX_TRY(readRow(row));
        DOCX_TRY(countCells(headerFlag));
        takeHeaders(headerFlag);
        const std::uint64_t blockIndex = document().blockCount;
        addTableBlock(document(), headers_, rows_);
        auto parts = splitIntoParts();
        if (!parts) return fail(parts.error());
        if (parts->size() > kMaxTableParts - document().tablePartCount) return fail(kTooLarge);
        if (parts->size() > 1) addWarning(document(), warning::kLongTablesSplit);
        for (std::size_t i = 0; i < parts->size(); ++i) DOCX_TRY(writePart(blockIndex, i, *parts));
        return renderTableImages();
    }

private:
    DocxConverter& converter() { return walk_.converter(); }
    DocxDocument& document() { return converter().document; }

    Status readRow(std::uint32_t rowElement) {
        const std::uint64_t before =
            parseUnsigned(valOf(tree_, firstWordGrandchild(tree_, rowElement, Name::trPr, Name::gridBefore)).value_or(""))
                .value_or(0);
        if (before > kMaxRowCells) return fail(kTooLarge);
        if (converter().cellCount + cellsRead_ + before > converter().cellLimit) return fail(kTooLarge);
        Row row(static_cast<std::size_t>(before));
        for (std::uint32_t cell = tree_.firstChild(rowElement); cell != kNoNode; cell = tree_.nextSibling(cell))
            if (tree_.isWord(cell, Name::tc)) DOCX_TRY(readCell(cell, row));
        cellsRead_ += row.size();
        columns_ = std::max<std::uint64_t>(columns_, row.size());
        rows_.push_back(std::move(row));
        return {};
    }

    Status readCell(std::uint32_t cell, Row& row) {
        const std::uint64_t span =
            parseUnsigned(valOf(tree_, firstWordGrandchild(tree_, cell, Name::tcPr, Name::gridSpan)).value_or(""))
                .value_or(1);
        if (span == 0 || span > kMaxRowCells - row.size()) return fail(kTooLarge);
        if (converter().cellCount + cellsRead_ + row.size() + span > converter().cellLimit) return fail(kTooLarge);
        std::string text = cellText(tree_, cell);
        document().textCharacters += scalarCount(text);
        if (hasWordDescendant(tree_, cell, Name::tbl)) addWarning(document(), warning::kNestedTables);
        row.push_back(std::move(text));
        row.resize(row.size() + static_cast<std::size_t>(span - 1));
        return {};
    }

    Status countCells(bool headerFlag) {
        if (columns_ > kMaxRowCells) return fail(kTooLarge);
        const std::uint64_t cells = rows_.size() * columns_ + (headerFlag ? 0 : columns_);
        if (cells > converter().cellLimit - converter().cellCount) return fail(kTooLarge);
        converter().cellCount += cells;
        return {};
    }

    void takeHeaders(bool headerFlag) {
        for (auto& row : rows_) row.resize(static_cast<std::size_t>(columns_));
        if (headerFlag) {
            headers_ = std::move(rows_.front());
            rows_.erase(rows_.begin());
            return;
        }
        for (std::uint64_t n = 1; n <= columns_; ++n) headers_.push_back("Column " + std::to_string(n));
    }

    // Every part repeats the header and stays within the budget; a row too
    // large to share a part with the header is refused.
    Result<std::vector<PartRange>> splitIntoParts() const {
        const std::uint64_t headerCost = rowCost(headers_);
        if (headerCost > kPartBudget) return fail(kHeaderTooLarge);
        if (rows_.empty()) return std::vector<PartRange>{{0, 0}};
        std::vector<PartRange> parts;
        std::uint64_t total = headerCost;
        std::size_t start = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::uint64_t cost = rowCost(rows_[i]);
            if (headerCost + cost > kPartBudget) return fail(kRowTooLarge);
            if (total + cost > kPartBudget && i > start) {
                parts.push_back({start, i});
                start = i;
                total = headerCost + cost;
            } else {
                total += cost;
            }
        }
        parts.push_back({start, rows_.size()});
        return parts;
    }

    std::string caption(std::size_t index, const std::vector<PartRange>& parts) const {
        const PartRange& part = parts[index];
        return "Table part " + std::to_string(index + 1) + " of " + std::to_string(parts.size()) + "; original table " +
               std::to_string(rows_.size()) + " data rows; this part rows " + std::to_string(part.start + 1) + "-" +
               std::to_string(part.end) + "; " + std::to_string(columns_) + " columns";
    }

    Status appendCells(std::string_view open, const Row& cells, std::string_view close) {
        DOCX_TRY(appendHtml(document(), "<tr>"));
        for (const auto& cell : cells) {
            DOCX_TRY(appendHtml(document(), open));
            DOCX_TRY(appendTextHtml(document(), cell));
            DOCX_TRY(appendHtml(document(), close));
        }
        return appendHtml(document(), "</tr>\n");
    }

    Status writePart(std::uint64_t blockIndex, std::size_t index, const std::vector<PartRange>& parts) {
        const PartRange& range = parts[index];
        const std::uint64_t cells = (range.end - range.start + 1) * columns_;
        if (cells > kCellLimit - converter().renderedCellCount) return fail(kTooLarge);
        converter().renderedCellCount += cells;
        std::optional<std::string> text;
        if (parts.size() > 1) text = caption(index, parts);
        DOCX_TRY(appendHtml(document(), "<table>"));
        if (text) DOCX_TRY(appendHtml(document(), "<caption>" + escapeHtml(*text) + "</caption>"));
        DOCX_TRY(appendCells("<th>", headers_, "</th>"));
        const auto rows = std::span<const Row>(rows_).subspan(range.start, range.end - range.start);
        for (const Row& row : rows) DOCX_TRY(appendCells("<td>", row, "</td>"));
        DOCX_TRY(appendHtml(document(), "</table>\n"));
        addTablePart(document(), DocxTablePart{
            .sourceBlockIndex = blockIndex,
            .sourceTableIndex = document().tableCount - 1,
            .partIndex = index + 1,
            .partCount = parts.size(),
            .sourceDataRowCount = rows_.size(),
            .rowStart = rows_.empty() ? 0 : range.start + 1,
            .rowEnd = range.end,
            .headers = headers_,
            .rows = rows,
            .caption = text,
        });
        return {};
    }

    Status renderTableImages() {
        return visit(tree_, table_, [&](std::uint32_t node) -> Status {
            if (!tree_.is(node, Name::blip)) return {};
            addWarning(document(), warning::kTableImages);
            return walk_.renderImage(node);
        });
    }

    TreeWalk& walk_;
    const Tree& tree_;
    std::uint32_t table_;
    std::uint64_t columns_ = 0;
    std::uint64_t cellsRead_ = 0;
    std::vector<Row> rows_;
    Row headers_;
};

Status TreeWalk::convertTable(std::uint32_t table) { return TableConverter(*this, table).convert(); }

// ---------------------------------------------------------------------------
// Images

std::optional<std::string_view> imageMimeType(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::string extension = lowerAscii(std::string(dot == std::string_view::npos ? path : path.substr(dot + 1)));
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"bmp", "image/bmp"},
        {"webp", "image/webp"},
    }};
    for (const auto& [known, mime] : kTypes)
        if (known == extension) return mime;
    return std::nullopt;
}

std::optional<std::string> TreeWalk::alternativeText(std::uint32_t picture) const {
    std::uint32_t drawing = tree_.parent(picture);
    while (drawing != kNoNode && !tree_.isWord(drawing, Name::drawing)) drawing = tree_.parent(drawing);
    std::optional<std::string_view> text;
    if (drawing != kNoNode) {
        if (tree_[drawing].docPr == kNoNode) return std::nullopt;
        const TreeNode& properties = tree_[tree_[drawing].docPr];
        text = tree_.text(properties.first);
        if (!text) text = tree_.text(properties.second);
    } else if (around_ && around_->found) {
        text = around_->descr ? around_->descr : around_->title;
    }
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

Status TreeWalk::renderImage(std::uint32_t picture) {
    DocxDocument& document = converter_.document;
    const auto id = tree_.text(tree_[picture].first);
    if (!id) {
        addWarning(document, warning::kExternalImages);
        return {};
    }
    const auto target = converter_.relationships.find(std::string(*id));
    if (target == converter_.relationships.end()) {
        addWarning(document, warning::kUnavailableImages);
        return {};
    }
    const auto mime = imageMimeType(target->second);
    if (!mime) {
        addWarning(document, warning::kUnsupportedImages);
        return {};
    }
    auto data = converter_.archive.read(target->second);
    if (!data) return fail(data.error());
    const auto alt = alternativeText(picture);
    const std::string altPart = alt ? " alt=\"" + escapeHtml(*alt) + "\"" : "";
    const std::string head = "<img src=\"data:" + std::string(*mime) + ";base64,";
    const std::size_t length = head.size() + base64Length(data->size()) + 1 + altPart.size() + 1;
    if (length > kMaxHtmlBytes - document.html.size()) return fail(kTooLarge);
    document.html.appendMarkup(head);
    document.html.appendBase64(*data);
    document.html.appendMarkup("\"");
    document.html.appendMarkup(altPart);
    document.html.appendMarkup(">");
    addImageBlock(document, alt);
    document.embeddedImageCount += 1;
    return {};
}

// ---------------------------------------------------------------------------
// Package loading

Status readXmlPart(DocxConverter& converter, std::string_view name, XmlSink& sink, bool main = false) {
    XmlInput input;
    DOCX_TRY(converter.archive.read(name, [&](std::string_view piece) { input.append(piece); }));
    // Room for the envelope of a document without pictures, so that it rarely
    // grows by copying; untouched reserved pages take no memory.
    if (main) converter.document.envelope.out().reserve(2 * input.text().size());
    return XmlReader::read(input, sink);
}

// Whether "[Content_Types].xml" names the main part with its type.
class ContentTypesReader final : public XmlSink {
public:
    void startElement(const XmlElement& element) override {
        found = found || (element.attributes.value(Attr::PartName) == "/word/document.xml" &&
                          element.attributes.value(Attr::ContentType) == kMainContentType);
    }
    void endElement() override {}

    bool found = false;
};

std::string relationshipPath(std::string_view target) {
    if (target.starts_with("/word/")) return std::string(target.substr(target.find_first_not_of('/')));
    return "word/" + std::string(target);
}

class RelationshipsReader final : public XmlSink {
public:
    explicit RelationshipsReader(DocxConverter& converter) : converter_(converter) {}

    void startElement(const XmlElement& element) override {
        if (element.name != Name::Relationship) return;
        const Attributes& attributes = element.attributes;
        if (attributes.value(Attr::TargetMode) == "External") return;
        const auto id = attributes.value(Attr::Id);
        const auto target = attributes.value(Attr::Target);
        const auto type = attributes.value(Attr::Type);
        if (!id || !target || !type || !type->ends_with("/image")) return;
        std::string path = relationshipPath(*target);
        if (hasParentComponent(path) || path.find_first_of(":\\") != std::string::npos) {
            addWarning(converter_.document, warning::kUnavailableImages);
            return;
        }
        converter_.relationships[*id] = std::move(path);
    }
    void endElement() override {}

private:
    DocxConverter& converter_;
};

bool hasLegacySignature(std::span<const std::uint8_t> input) {
    static constexpr std::array<std::uint8_t, 4> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0};
    return input.size() >= kCompoundFile.size() && std::equal(kCompoundFile.begin(), kCompoundFile.end(), input.begin());
}

Result<DocxDocument> load(std::span<const std::uint8_t> input) {
    if (hasLegacySignature(input)) return fail(kLegacyWord);
    auto package = Package::open(input);
    if (!package) return fail(package.error());
    if (package->entryCount() > kMaxEntries) return fail(kTooLarge);
    DocxConverter converter(std::move(*package));
    DOCX_TRY(converter.archive.examineEntries());
    ContentTypesReader types;
    DOCX_TRY(readXmlPart(converter, kContentTypesPart, types));
    if (!types.found) return fail(kInvalidDocument);
    if (converter.archive.contains(kRelationshipsPart)) {
        RelationshipsReader relationships(converter);
        DOCX_TRY(readXmlPart(converter, kRelationshipsPart, relationships));
    }
    BodyReader body(converter);
    DOCX_TRY(readXmlPart(converter, kMainPart, body, true));
    DOCX_TRY(body.finish());
    if (converter.document.textCharacters == 0 && converter.document.embeddedImageCount == 0)
        return fail(kEmptyDocument);
    return std::move(converter.document);
}

// ---------------------------------------------------------------------------
// Envelope

// The members after the blocks were written beside the envelope; each
// chunk of them is given back as it is copied in.
JsonWriter<MallocText>& finishDocument(DocxDocument& document) {
    JsonWriter<MallocText>& json = document.envelope;
    json.endArray();
    document.tableParts.endArray();
    ChunkedText& html = document.html.finish();
    json.out().reserve(html.size() + document.tableParts.out().size() + 1024 +
                       24 * (document.tableRowCounts.size() + document.warnings.size()));
    json.numberMember("embeddedImageCount", document.embeddedImageCount);
    json.rawMember("html", html);
    json.numberMember("tableCount", document.tableCount);
    json.rawMember("tableParts", document.tableParts.out());
    json.key("tableRowCounts");
    json.beginArray();
    for (const auto count : document.tableRowCounts) json.number(count);
    json.endArray();
    json.numberMember("textCharacters", document.textCharacters);
    json.key("warnings");
    json.beginArray();
    for (const auto code : document.warnings) json.string(code);
    json.endArray();
    json.endObject();
    return json;
}

char* finishEnvelope(JsonWriter<MallocText>& json, bool ok) {
    json.key("ok");
    json.boolean(ok);
    json.numberMember("schemaVersion", 1);
    json.endObject();
    return json.out().release();
}

// Members in byte order of their names, at every level. An input over the
// size limit is refused from its length alone, without reading it.
char* buildEnvelope(const std::uint8_t* bytes, std::size_t length) {
    auto result = length > kMaxInputBytes ? Result<DocxDocument>(fail(kTooLarge))
                                                : load(bytes ? std::span(bytes, length) : std::span<const std::uint8_t>());
    if (result) {
        JsonWriter<MallocText>& json = finishDocument(*result);
        json.stringMember("engineVersion", kEngineVersion);
        return finishEnvelope(json, true);
    }
    JsonWriter<MallocText> json;
    json.beginObject();
    json.stringMember("engineVersion", kEngineVersion);
    json.key("error");
    json.beginObject();
    json.stringMember("code", result.error().code);
    json.stringMember("message", result.error().message);
    json.endObject();
    return finishEnvelope(json, false);
}

// Returned when memory runs out; docx_free_string knows it and leaves it alone.
constexpr char kOutOfMemoryEnvelope[] =
    R"({"engineVersion":"0.2.0","error":{"code":"documentTooLarge","message":"That Word document is too large or )"
    R"(complex. Try a smaller document or export it as PDF."},"ok":false,"schemaVersion":1})";

#undef DOCX_TRY

}  // namespace
}  // namespace docx

// ---------------------------------------------------------------------------
// C interface

extern "C" const char* docx_convert(const uint8_t* bytes, size_t length) {
    try {
        return docx::buildEnvelope(bytes, length);
    } catch (...) {
        return docx::kOutOfMemoryEnvelope;
    }
}

extern "C" void docx_free_string(const char* json) {
    if (json && json != docx::kOutOfMemoryEnvelope) std::free(const_cast<char*>(json));
}

extern "C" uint8_t* docx_alloc_input(size_t length) {
    if (length == 0 || length > docx::kMaxInputBytes) return nullptr;
    return static_cast<uint8_t*>(std::calloc(length, 1));
}

extern "C" void docx_free_input(uint8_t* buffer, size_t length) {
    if (buffer && length != 0 && length <= docx::kMaxInputBytes) std::free(buffer);
}
