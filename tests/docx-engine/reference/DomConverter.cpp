// The Word document converter as it was when it built a libxml2 tree of each
// part: kept unchanged as the reference that the streaming converter must
// match envelope for envelope.
//
// Sections, in reading order: limits and errors; the document model; text
// helpers (UTF-8, numbers, HTML escape, Base64); the JSON writer; the ZIP
// package; the XML parser and tree helpers; visibility; the body walk;
// tables; images; package loading; the envelope; the C interface.
//
// Errors travel as std::expected values. The only exceptions are allocation
// failures from the standard library, caught at the C interface.

#include "DomConverter.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace docx {
namespace {

// ---------------------------------------------------------------------------
// Limits and errors

constexpr std::size_t kMaxInputBytes = 26'214'400;
// Checked in load before examineEntries, which opens the entries one after another, so a huge
// directory is refused before that work starts.
constexpr zip_int64_t kMaxEntries = 4096;
// Applies twice: to the size an entry declares and to the bytes it really inflates to, because the
// two may differ.
constexpr std::uint64_t kMaxPartBytes = 16'777'216;
// Four parts of the largest permitted size (4 * 16,777,216) reach this sum exactly. It covers the
// whole archive, including entries the converter does not read.
constexpr std::uint64_t kMaxDeclaredTotal = 67'108'864;
// Counted afresh for each parsed part, over elements, text nodes, comments and processing
// instructions. Attributes are not counted.
constexpr std::size_t kMaxXmlNodes = 600'000;
// Bounds the nested walkBody calls, including those re-entered through text boxes, and with them
// the use of the call stack.
constexpr unsigned kMaxDepth = 128;
// html never grows past this size, so the expression kMaxHtmlBytes - html.size() used by the
// checks cannot wrap below zero.
constexpr std::size_t kMaxHtmlBytes = 41'943'040;
// Per table, counting the visible rows with a header row among them.
constexpr std::size_t kMaxTableRows = 100'000;
// Limits the cells of one row after spans are spread out, the skipped columns before a row, and
// the final column count of a table.
constexpr std::uint64_t kMaxRowCells = 1024;
// Used against two separate totals: the cells of the source tables, and the cells written to
// parts, where repeated headers count again.
constexpr std::uint64_t kCellLimit = 250'000;
// Measured in the units of rowCost, which are bytes of cell text plus a small charge for the row
// and the gaps between its cells.
constexpr std::uint64_t kPartBudget = 3000;
// Shared by the tables of the whole document, not granted to each table.
constexpr std::size_t kMaxTableParts = 4096;

// The version is also spelled out inside kOutOfMemoryEnvelope, so both must change together.
constexpr std::string_view kEngineVersion = "0.2.0";
constexpr std::string_view kMainPart = "word/document.xml";
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kRelationshipsPart = "word/_rels/document.xml.rels";
constexpr std::string_view kMainContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kStrictWordNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// Holds views, not copies, so both fields must refer to text that lives as long as the program.
// The constants below use string literals.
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

// Gives back std::unexpected rather than a Result, so the same call converts to Status or to a
// Result of whatever type the caller returns.
std::unexpected<DocxError> fail(const DocxError& error) { return std::unexpected(error); }

// Leaves the enclosing function with the error if the expression failed. The expression is
// evaluated once and a successful value is dropped, so callers that need the value test the Result
// by hand. The do/while wrapper makes the macro one statement, which the unbraced if/else chain in
// walkBody relies on.
#define DOCX_TRY(expr)                                                          \
    do {                                                                        \
        if (auto docx_status_ = (expr); !docx_status_)                         \
            return std::unexpected(docx_status_.error());                       \
    } while (false)

// ---------------------------------------------------------------------------
// Document model

using Row = std::vector<std::string>;

struct HeadingBlock {
    unsigned level;
    std::string text;
};
struct ParagraphBlock {
    std::string text;
};
struct ListItemBlock {
    std::string text;
};
struct TableBlock {
    Row headers;
    std::vector<Row> rows;
};
struct ImageBlock {
    std::optional<std::string> alt;
};
using DocxBlock = std::variant<HeadingBlock, ParagraphBlock, ListItemBlock, TableBlock, ImageBlock>;

// Index bases differ here: sourceBlockIndex and sourceTableIndex count from 0, partIndex and the
// row numbers from 1, with rowEnd inclusive. If 10 data rows are split after the sixth, the second
// part has partIndex 2, rowStart 7 and rowEnd 10. A table without data rows has one part with both
// row numbers 0.
struct DocxTablePart {
    std::uint64_t sourceBlockIndex = 0;
    std::uint64_t sourceTableIndex = 0;
    std::uint64_t partIndex = 0;
    std::uint64_t partCount = 0;
    std::uint64_t sourceDataRowCount = 0;
    std::uint64_t rowStart = 0;
    std::uint64_t rowEnd = 0;
    Row headers;
    std::vector<Row> rows;
    std::optional<std::string> caption;
};

// The walk fills blocks and html side by side, two forms of the same content. Table parts point
// back into blocks by index, so blocks may be appended but not removed or reordered once a table
// has been written.
struct DocxDocument {
    std::vector<DocxBlock> blocks;
    std::vector<DocxTablePart> tableParts;
    std::string html;
    // Unicode scalar values of the visible paragraph and cell text, including the separators
    // cellText inserts. Bullets, generated column names and alternative texts are left out.
    std::uint64_t textCharacters = 0;
    std::uint64_t tableCount = 0;
    // One entry per converted table in document order, counting visible rows with the header row.
    // Tables nested in a cell get no entry, because they are flattened into that cell.
    std::vector<std::uint64_t> tableRowCounts;
    std::uint64_t embeddedImageCount = 0;
    // Views of the constants in namespace warning; a code built at run time would dangle here.
    std::vector<std::string_view> warnings;
};

// Keeps codes distinct and in the order of their first occurrence, however often the cause recurs.
// The linear search is cheap because there are few codes.
void addWarning(DocxDocument& document, std::string_view code) {
    if (std::find(document.warnings.begin(), document.warnings.end(), code) == document.warnings.end())
        document.warnings.push_back(code);
}

// The limit is tested before anything is appended, so a refused piece leaves html as it was.
// Writers of markup go through here, apart from renderImage, which tests the length of its whole
// element first.
Status appendHtml(DocxDocument& document, std::string_view piece) {
    if (piece.size() > kMaxHtmlBytes - document.html.size()) return fail(kTooLarge);
    document.html.append(piece);
    return {};
}

// ---------------------------------------------------------------------------
// Text helpers

bool isValidUtf8(std::string_view text) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative numbers in
    // the range tests below.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        // 0xC0 and 0xC1 are missing on purpose: they could only start an overlong form of an ASCII
        // character. They fall through to the refusal, as does a stray continuation byte.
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
        // Must come before the reads that follow, or a sequence cut off at the end of the text
        // would be read past its last byte.
        if (size - i < length) return false;
        // Only the second byte can have tighter bounds than 0x80 to 0xBF; the loop tests the rest
        // by their top two bits. For example, E0 80 80 fails here because 0x80 lies below the
        // raised lower bound 0xA0.
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Counts Unicode scalar values of valid UTF-8.
std::uint64_t scalarCount(std::string_view text) {
    // Counts the bytes that are not continuation bytes, one per character: C3 A9 counts as 1.
    return static_cast<std::uint64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// No-break spaces such as U+00A0 and U+202F count as white space. The zero width space U+200B does
// not, so text made of it alone counts as visible.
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
        // Reading the length from the lead byte alone works because the text is known to be valid
        // UTF-8.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shifted mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths
        // 2, 3 and 4. E3 80 80 starts as 0x3 and becomes 0xC0, then 0x3000, which is white space.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
        if (!isWhiteSpace(c)) return true;
        i += length;
    }
    return false;
}

// An optional "+", then one or more ASCII digits, without overflow.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    // std::from_chars does not accept a plus sign, so it is removed first. A minus sign makes the
    // parse fail, since the target type is unsigned.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error covers a missing digit and overflow; the comparison of end refuses trailing
    // characters, so "12a" gives no value rather than 12.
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
    // Bytes of multi-byte characters lie outside the range A to Z, so UTF-8 sequences pass through
    // unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Good for element text and for attribute values in double quotes. The apostrophe is not escaped,
// so markup built with this must not put a value in single quotes.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Rounds up to whole groups of three bytes, four characters each: 4 bytes give (4 + 2) / 3 * 4 = 8
// characters. renderImage uses it to test the limit before encoding.
std::size_t base64Length(std::size_t size) { return (size + 2) / 3 * 4; }

// Grows the string once to its final length and then fills it in place, so at must advance by
// exactly base64Length characters over the calls of put.
void appendBase64(std::string& out, std::string_view data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t at = out.size();
    out.resize(at + base64Length(data.size()));
    const auto put = [&](std::uint32_t group, int characters) {
        // Takes six bits at a time from the top of the 24-bit group and pads the places beyond the
        // characters in use. The single byte 0x4D becomes the group 0x4D0000, whose first two
        // values are 19 and 16, giving "TQ==".
        for (int k = 0; k < 4; ++k) out[at++] = k < characters ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    };
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) put((bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2], 4);
    // Zero, one or two bytes remain. One byte fills two characters and two bytes fill three; with
    // none, nothing more is written.
    const std::size_t rest = data.size() - i;
    if (rest == 1) put(bytes[i] << 16, 2);
    if (rest == 2) put((bytes[i] << 16) | (bytes[i + 1] << 8), 3);
}

// ---------------------------------------------------------------------------
// JSON writer: compact, members written in the order the caller gives them.

class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The comma belongs before the name, so separate runs here, and afterKey_ then tells the value
    // that follows not to write another one.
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
        // The largest 64-bit value has 20 digits, so the buffer suffices and the conversion cannot
        // run out of room.
        std::array<char, 24> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        out_.append(digits.data(), result.ptr);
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
    void rowsMember(std::string_view name, const std::vector<Row>& rows) {
        key(name);
        beginArray();
        for (const auto& row : rows) stringArray(row);
        endArray();
    }

    // Empties the writer, so it belongs after the outermost object has been closed.
    std::string take() { return std::move(out_); }

private:
    // separate must run before the push: it decides about the comma at the enclosing level, while
    // the new flag describes the level being opened.
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_.push_back(true);
    }
    // No comma logic is needed: opening this level already marked the enclosing one as not empty,
    // so the next sibling there gets its comma.
    void close(char bracket) {
        out_ += bracket;
        first_.pop_back();
    }
    // Called before each key and each value. Writing an object with a = 1 and b = 2: key a finds
    // first_.back() true and clears it; the value 1 only resets afterKey_; key b finds the flag
    // false and writes the comma. At the top level there is no flag and nothing is written.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    // Runs of characters that need no escape are copied whole.
    void writeString(std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += '"';
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            // Bytes from 0x80 up pass unescaped, so the output is valid UTF-8 only if the text
            // was.
            if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
            // Flushes the run before the escaped character, then the next run starts just after
            // it. For a character at the very start, the run is empty.
            out_.append(text.substr(run, i - run));
            run = i + 1;
            switch (byte) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\t': out_ += "\\t"; break;
            case '\n': out_ += "\\n"; break;
            case '\f': out_ += "\\f"; break;
            case '\r': out_ += "\\r"; break;
            default:
                // The remaining control characters lie below 0x20, so two hex digits after the
                // fixed zeros are enough: 0x1F ends in "1f".
                out_ += "\\u00";
                out_ += kHex[byte >> 4];
                out_ += kHex[byte & 0x0F];
            }
        }
        // Copies what follows the last escape, or the whole text if nothing needed one.
        out_.append(text.substr(run));
        out_ += '"';
    }

    std::string out_;
    // One flag per open bracket, innermost last: true until that object or array has received its
    // first member.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// ---------------------------------------------------------------------------
// ZIP package over the input bytes (libzip, read only).

// Whether one of the "/"-separated components is exactly "..".
bool hasParentComponent(std::string_view path) {
    // Compares whole components, so "a/../b" and ".." match while "a..b" does not. The last
    // component runs to the end of the path.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::size_t length = slash == std::string_view::npos ? std::string_view::npos : slash - start;
        if (path.substr(start, length) == "..") return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

// Discarding closes the archive without writing anything back, and it also releases the source
// that the archive took over on opening.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// Used in a fixed order: open, then examineEntries, then contains and read. Until examineEntries
// has filled the name map, contains reports nothing and read refuses every name.
class Package {
public:
    static Result<Package> open(std::span<const std::uint8_t> bytes) {
        // An empty input is not a ZIP archive (libzip would take it for an empty one).
        if (bytes.empty()) return fail(kInvalidDocument);
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip that it does not own the buffer and must not free it. The input bytes
        // therefore have to outlive the Package, which keeps reading from them.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        zip_error_fini(&error);
        if (!source) return fail(kInvalidDocument);
        zip_error_init(&error);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!archive) {
            // The archive takes over the source only when opening succeeds, so on failure it must
            // be freed here.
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
            // The opened entry is closed again at once. What matters is that openEntry accepted
            // the method and encryption and filled in stat, which the size checks below use.
            DOCX_TRY(openEntry(index, stat));
            // The strict flag decodes names as the ZIP format specifies and hands them over as
            // UTF-8, so lookups by name compare like with like.
            const char* rawName = zip_get_name(archive_.get(), index, ZIP_FL_ENC_STRICT);
            if (!rawName) return fail(kInvalidDocument);
            const std::string name(rawName);
            // emplace reports false for a name already present. With two entries of one name, it
            // would be unclear which of them a lookup means.
            if (!names_.emplace(name, index).second) return fail(kInvalidDocument);
            if (!isSafeEntryName(name)) return fail(kInvalidDocument);
            // declaredTotal never exceeds its cap, so the subtraction cannot wrap, and comparing
            // with the remainder avoids adding up sizes that could overflow.
            if (stat.size > kMaxPartBytes || stat.size > kMaxDeclaredTotal - declaredTotal) return fail(kTooLarge);
            declaredTotal += stat.size;
        }
        return {};
    }

    // The whole entry, inflated and checked against its CRC-32, read to its
    // end but never beyond one byte over the part cap.
    Result<std::string> read(std::string_view name) const {
        // The match is exact, including case. A missing part is an invalid document here, so
        // callers that treat a part as optional must ask contains first.
        const auto found = names_.find(std::string(name));
        if (found == names_.end()) return fail(kInvalidDocument);
        zip_stat_t stat;
        auto entry = openEntry(found->second, stat);
        if (!entry) return fail(entry.error());
        // Tested before the reserve below, so the declared size alone cannot ask for more memory
        // than the part cap.
        if (stat.size > kMaxPartBytes) return fail(kTooLarge);
        std::string data;
        data.reserve(static_cast<std::size_t>(stat.size));
        std::array<char, 65536> chunk;
        // Goes on until libzip reports the end, which is also where it compares the checksum;
        // stopping once the declared size is reached would skip that.
        while (data.size() <= kMaxPartBytes) {
            // Allows one byte more than the cap. A part of exactly 16,777,216 bytes then ends
            // normally, while a longer one reaches 16,777,217 bytes and is refused after the loop.
            const std::size_t wanted = std::min<std::size_t>(chunk.size(), kMaxPartBytes + 1 - data.size());
            const zip_int64_t got = zip_fread(entry->get(), chunk.data(), wanted);
            if (got < 0) return fail(kInvalidDocument);
            if (got == 0) break;
            data.append(chunk.data(), static_cast<std::size_t>(got));
        }
        // Catches data that inflates to more than its entry declares, which the check of stat.size
        // cannot see.
        if (data.size() > kMaxPartBytes) return fail(kTooLarge);
        return data;
    }

private:
    explicit Package(ArchivePtr archive) : archive_(std::move(archive)) {}

    // Refuses names such as "/a", a name with a backslash, and "a/../b". A name with dots inside a
    // component, such as "a..b", passes.
    static bool isSafeEntryName(std::string_view name) {
        if (name.starts_with('/') || name.find('\\') != std::string_view::npos) return false;
        return !hasParentComponent(name);
    }

    // Debian's libzip also decodes bzip2, xz and zstd and knows several
    // ciphers; a package may use only stored and DEFLATE data in the clear.
    Result<EntryPtr> openEntry(zip_uint64_t index, zip_stat_t& stat) const {
        zip_stat_init(&stat);
        if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) return fail(kInvalidDocument);
        // libzip marks in valid which fields it could fill in. The three fields that decide about
        // this entry must be present before their values mean anything.
        const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if ((stat.valid & needed) != needed) return fail(kInvalidDocument);
        if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) return fail(kInvalidDocument);
        if (stat.encryption_method != ZIP_EM_NONE) return fail(kInvalidDocument);
        zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
        if (!file) return fail(kInvalidDocument);
        return EntryPtr(file);
    }

    // Owns the libzip archive, which makes Package movable but not copyable.
    ArchivePtr archive_;
    // Entry name to index in the archive; filled by examineEntries.
    std::unordered_map<std::string, zip_uint64_t> names_;
};

// ---------------------------------------------------------------------------
// XML: libxml2 with namespaces, no DTD, no network, a node limit.

struct DocFreer {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, DocFreer>;

// Lives on the stack of parseXml and is reached by the callbacks through the context's _private
// pointer. refused records that a callback rejected the part, so that a tree built up to that
// point is not mistaken for a complete one.
struct ParseGuard {
    std::size_t nodes = 0;
    bool refused = false;
};

// By default libxml2 passes the parser context itself as the callback argument. _private must have
// been set before parsing starts, since it is dereferenced without a test.
ParseGuard& guardOf(void* context) {
    return *static_cast<ParseGuard*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// Counts one node; past the limit the parser stops and the part is refused.
bool admitNode(void* context) {
    ParseGuard& guard = guardOf(context);
    // Node number 600,000 is still admitted; the next one stops the parser.
    if (++guard.nodes <= kMaxXmlNodes) return true;
    guard.refused = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    return false;
}

// A document type declaration refuses the whole part, because entities declared in it could expand
// to far more text than the part holds.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    // Called before the internal subset is read, so no entity is ever declared.
    guardOf(context).refused = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// Counts the element, then hands the unchanged arguments to libxml2's own tree builder. The other
// counted callbacks work the same way.
void countedStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes) {
    if (admitNode(context))
        xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                              defaulted, attributes);
}

// Adjacent character data joins one text node, so only a new node counts.
void countedCharacters(void* context, const xmlChar* text, int length) {
    // The parser may deliver one text in several calls, for example around an escaped ampersand.
    // If the open element already ends in a text node, the new characters join it and are not
    // counted again.
    const xmlNode* parent = static_cast<xmlParserCtxtPtr>(context)->node;
    if (parent && !(parent->last && parent->last->type == XML_TEXT_NODE) && !admitNode(context)) return;
    xmlSAX2Characters(context, text, length);
}

void countedComment(void* context, const xmlChar* text) {
    if (admitNode(context)) xmlSAX2Comment(context, text);
}

void countedInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (admitNode(context)) xmlSAX2ProcessingInstruction(context, target, data);
}

// Keeps libxml2 from printing messages. Failures still show in the return status and the
// wellFormed flag that parseXml tests.
void ignoreError(void*, xmlErrorPtr) {}

// Initialisation of a function-local static runs once even when several threads arrive together,
// so the global setup of libxml2 is not raced by concurrent conversions.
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

// libxml2's own nesting limit (256 elements without XML_PARSE_HUGE) lies
// above the deepest element the body walk enters, so the walk's limit of 128
// decides first; deeper nesting is refused as malformed.
Result<XmlDocPtr> parseXml(std::string_view text) {
    // XML never holds U+0000; refusing it also rules out UTF-16 detection.
    if (text.find('\0') != std::string_view::npos) return fail(kInvalidDocument);
    initialiseXml();
    // The cast to int loses nothing, because Package::read caps a part at 16 MiB.
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (!context) return fail(kInvalidDocument);
    ParseGuard guard;
    // Has to be in place before parsing, since the callbacks installed below reach the guard
    // through it.
    context->_private = &guard;
    // Comes before the handlers are replaced, because applying options can itself change entries
    // of the SAX table.
    xmlCtxtUseOptions(context, kParseOptions);
    xmlSAXHandler* sax = context->sax;
    sax->serror = ignoreError;
    sax->internalSubset = refuseDocumentType;
    sax->startElementNs = countedStartElement;
    sax->characters = countedCharacters;
    // White space between elements goes the same way as other text, so it is kept in the tree and
    // counted.
    sax->ignorableWhitespace = countedCharacters;
    sax->comment = countedComment;
    sax->processingInstruction = countedInstruction;
    // Fixes the encoding as UTF-8 whatever the part declares; readXmlPart has already checked that
    // the bytes are.
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    const int status = xmlParseDocument(context);
    // Takes the tree over even after a failed parse, so that a partial one is freed too. The
    // context's pointer is cleared below to leave a single owner.
    XmlDocPtr doc(context->myDoc);
    // The guard is asked separately, so a refused part fails no matter how the parser reports
    // having been stopped.
    const bool wellFormed = status == 0 && context->wellFormed && !guard.refused;
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
    if (!wellFormed || !doc) return fail(kInvalidDocument);
    return doc;
}

bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

std::string_view nameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Ignores the namespace. It serves elements from outside the Word namespaces, such as "blip",
// "docPr" and "Choice".
bool hasLocalName(const xmlNode* node, std::string_view name) { return isElement(node) && nameOf(node) == name; }

// Accepts both the transitional and the strict namespace. The prefix used in the document plays no
// part.
bool isWordElement(const xmlNode* node, std::string_view name) {
    if (!hasLocalName(node, name) || !node->ns || !node->ns->href) return false;
    const std::string_view uri = reinterpret_cast<const char*>(node->ns->href);
    return uri == kWordNamespace || uri == kStrictWordNamespace;
}

const xmlAttr* findAttribute(const xmlNode* node, std::string_view localName) {
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
        if (reinterpret_cast<const char*>(attribute->name) == localName) return attribute;
    return nullptr;
}

std::string attributeText(const xmlAttr* attribute) {
    const xmlNode* value = attribute->children;
    // An attribute without children has an empty value. It is present all the same, so
    // attributeValue returns an empty string and not nullopt.
    if (!value) return {};
    // The usual case, a value in one text node, is copied directly. Otherwise libxml2 joins the
    // pieces into a buffer of its own, which has to go back through xmlFree.
    if (!value->next && value->type == XML_TEXT_NODE && value->content)
        return reinterpret_cast<const char*>(value->content);
    xmlChar* content = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The first attribute of that local name, in any namespace.
std::optional<std::string> attributeValue(const xmlNode* node, std::string_view localName) {
    const xmlAttr* attribute = findAttribute(node, localName);
    if (!attribute) return std::nullopt;
    return attributeText(attribute);
}

// Accepts null, so it can wrap a lookup that found nothing. A missing element and a missing
// attribute give the same result.
std::optional<std::string> valOf(const xmlNode* node) { return node ? attributeValue(node, "val") : std::nullopt; }

const xmlNode* firstWordChild(const xmlNode* node, std::string_view name) {
    // Null passes through so that lookups can be chained, as convertParagraph does when a
    // paragraph has no properties.
    if (!node) return nullptr;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (isWordElement(child, name)) return child;
    return nullptr;
}

// The first `name` among the children of the node's `container` children.
const xmlNode* firstWordGrandchild(const xmlNode* node, std::string_view container, std::string_view name) {
    // If the first container lacks the wanted element, later containers of the same name are
    // searched as well.
    for (const xmlNode* child = node->children; child; child = child->next)
        if (isWordElement(child, container))
            if (const xmlNode* found = firstWordChild(child, name)) return found;
    return nullptr;
}

// The node after `node` in document order inside `root`'s subtree; only
// elements are entered.
const xmlNode* nextInTree(const xmlNode* node, const xmlNode* root, bool enterChildren) {
    if (enterChildren && isElement(node) && node->children) return node->children;
    // Climbs until some ancestor has a next sibling. Reaching root ends the walk before root's own
    // siblings are looked at, so the walk stays inside the subtree. With enterChildren false, the
    // subtree of node is passed over.
    while (node && node != root) {
        if (node->next) return node->next;
        node = node->parent;
    }
    return nullptr;
}

template <class Predicate>
const xmlNode* findDescendant(const xmlNode* root, Predicate matches) {
    // Starts below root, so root itself is not tested.
    for (const xmlNode* node = nextInTree(root, root, true); node; node = nextInTree(node, root, true))
        if (matches(node)) return node;
    return nullptr;
}

// Returns the leading text node alone: if a comment splits the text, what follows it is not
// included. The view points into the tree and is valid only while the document lives.
std::string_view firstChildText(const xmlNode* node) {
    const xmlNode* child = node->children;
    if (!child || child->type != XML_TEXT_NODE || !child->content) return {};
    return reinterpret_cast<const char*>(child->content);
}

// ---------------------------------------------------------------------------
// Visibility

// Off only for "0", "false" and "off", as Office Open XML defines its on/off values.
bool isOn(const xmlNode* element) {
    // An element without a value counts as on, so the bare presence of a property switches it on.
    const auto value = valOf(element);
    return !value || (*value != "0" && *value != "false" && *value != "off");
}

// Whether a `container` child of the node holds a `property` that is on.
bool hasPropertyOn(const xmlNode* node, std::string_view container, std::string_view property) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (!isWordElement(child, container)) continue;
        for (const xmlNode* element = child->children; element; element = element->next)
            if (isWordElement(element, property) && isOn(element)) return true;
    }
    return false;
}

// The visibility rules of one conversion. The tests that scan children (a
// run's properties, a parent's first "Choice") are remembered per element,
// so that testing many nodes below one wide element stays linear.
class Visibility {
public:
    // Whether the element hides itself and everything inside it.
    bool hidesItself(const xmlNode* node) {
        // Text and comments do not hide themselves; their visibility follows from the elements
        // around them.
        if (!isElement(node)) return false;
        // A Fallback gives way as soon as its AlternateContent parent has a Choice, and is shown
        // if there is none. Together with the next test, exactly one alternative is read, so
        // content stored in two forms does not appear twice.
        if (hasLocalName(node, "Fallback"))
            return hasLocalName(node->parent, "AlternateContent") && firstChoice(node->parent) != nullptr;
        if (hasLocalName(node, "Choice")) return firstChoice(node->parent) != node;
        // Deleted text and the source of a move are left out, so the text reads as if tracked
        // changes had been accepted.
        if (isWordElement(node, "del") || isWordElement(node, "moveFrom")) return true;
        return isWordElement(node, "r") && isVanished(node);
    }

    // The node and all its ancestors up to the root element.
    bool isVisible(const xmlNode* node) {
        // Costs one test per ancestor, so it serves as an entry check. The walks from there on
        // test just the node at hand, having come down through visible elements.
        for (; node && node->type != XML_DOCUMENT_NODE; node = node->parent)
            if (hidesItself(node)) return false;
        return true;
    }

    // Visits `root` (already known visible) and its visible descendants in
    // document order; a hidden element hides its whole subtree.
    template <class Visit>
    Status visit(const xmlNode* root, Visit visitor) {
        return visit(root, visitor, [](const xmlNode*) { return true; });
    }

    // As above, not entering the elements for which `enter` is false (after visiting them).
    template <class Visit, class Enter>
    Status visit(const xmlNode* root, Visit visitor, Enter enter) {
        const xmlNode* node = root;
        while (node) {
            // root is exempt because the caller has already established that it is visible.
            const bool hidden = node != root && hidesItself(node);
            // An error from the visitor ends the walk at once and is passed on to the caller.
            if (!hidden) DOCX_TRY(visitor(node));
            node = nextInTree(node, root, !hidden && (node == root || enter(node)));
        }
        return {};
    }

private:
    const xmlNode* firstChoice(const xmlNode* parent) {
        // The null stored at first is itself an answer: a parent without a Choice is remembered as
        // such and not scanned again.
        const auto [entry, added] = firstChoices_.try_emplace(parent, nullptr);
        if (added) {
            for (const xmlNode* child = parent->children; child && !entry->second; child = child->next)
                if (hasLocalName(child, "Choice")) entry->second = child;
        }
        return entry->second;
    }

    bool isVanished(const xmlNode* run) {
        // The first query for a run scans its properties, and later ones read the stored result.
        // The false inserted by try_emplace is a placeholder until that scan.
        const auto [entry, added] = vanishedRuns_.try_emplace(run, false);
        if (added) entry->second = hasPropertyOn(run, "rPr", "vanish");
        return entry->second;
    }

    // Both maps use node addresses as keys, so they hold for one tree that is neither changed nor
    // freed while they are in use.
    std::unordered_map<const xmlNode*, const xmlNode*> firstChoices_;
    std::unordered_map<const xmlNode*, bool> vanishedRuns_;
};

// Inside "tabs", a "tab" element defines a stop position and is not a character of the text.
bool isTabStop(const xmlNode* tab) { return isWordElement(tab->parent, "tabs"); }

// ---------------------------------------------------------------------------
// Body walk

struct DocxConverter {
    explicit DocxConverter(Package package) : archive(std::move(package)) {}

    DocxDocument document;
    Package archive;
    Visibility visibility;
    std::unordered_map<const xmlNode*, const xmlNode*> drawingProperties;  // drawing to its first "docPr"
    // Relationship id to path in the archive, for images inside the package whose path passed the
    // checks of readImageRelationships.
    std::unordered_map<std::string, std::string> relationships;
    // Levels of walkBody now active. A failed walk does not restore it, which is harmless because
    // an error ends the whole conversion.
    unsigned depth = 0;
    // Cells of the tables accepted so far, with one header row per table; raised by countCells.
    std::uint64_t cellCount = 0;
    std::uint64_t cellLimit = kCellLimit;
    // Cells written to table parts. It can run ahead of cellCount, because a split table repeats
    // its header in each part.
    std::uint64_t renderedCellCount = 0;
};

Status convertTable(DocxConverter& converter, const xmlNode* table);
Status renderImage(DocxConverter& converter, const xmlNode* picture);
Status walkBody(DocxConverter& converter, const xmlNode* element);

bool isTextBox(const xmlNode* node) { return isWordElement(node, "txbxContent"); }

// The paragraph's text; with `textBoxes`, also the text of the text boxes anchored in it.
std::string paragraphText(Visibility& visibility, const xmlNode* paragraph, bool textBoxes = true) {
    std::string text;
    // cellText finds paragraphs without testing what lies around them, so the ancestors are
    // checked here, for instance a deletion around the paragraph.
    if (!visibility.isVisible(paragraph)) return text;
    (void)visibility.visit(
        paragraph,
        [&](const xmlNode* node) -> Status {
            if (isWordElement(node, "t")) text += firstChildText(node);
            else if (isWordElement(node, "tab") && !isTabStop(node)) text += '\t';
            else if (isWordElement(node, "br") || isWordElement(node, "cr")) text += '\n';
            // The visitor cannot fail, which is why the result of the walk is dropped.
            return {};
        },
        [&](const xmlNode* node) { return textBoxes || !isTextBox(node); });
    return text;
}

std::optional<unsigned> headingLevel(const xmlNode* properties, std::string_view style) {
    // Outline levels count from 0, so 0 to 5 become headings 1 to 6. Deeper or unreadable levels
    // do not decide; the style name is tried next.
    if (const xmlNode* outline = firstWordChild(properties, "outlineLvl")) {
        const auto level = parseSmallNumber(valOf(outline).value_or(""));
        if (level && *level <= 5) return *level + 1;
    }
    // "heading" has 7 letters, so 8 is the shortest name with a digit. "heading2" gives 2, while
    // "heading10" and "heading 2" give no level. The name must already be in lower case, as
    // convertParagraph passes it.
    if (style.size() >= 8 && style.starts_with("heading")) {
        const auto level = parseSmallNumber(style.substr(7));
        if (level && *level >= 1 && *level <= 6) return *level;
    }
    return std::nullopt;
}

// Writes one paragraph in two forms at once: HTML goes out immediately, while the text gathers in
// pending_ until an image, a text box or the end of the paragraph turns it into a block. Call
// begin, then visit for the nodes in document order, then end.
class ParagraphWriter {
public:
    ParagraphWriter(DocxConverter& converter, std::optional<unsigned> level, bool listItem)
        : converter_(converter), level_(level), listItem_(listItem) {}

    Status begin() {
        DOCX_TRY(appendHtml(converter_.document, "<" + tag() + ">"));
        // The bullet goes into the HTML only. The block shows a list item by its type, unless a
        // heading level takes precedence in cutBlock.
        if (listItem_) DOCX_TRY(appendHtml(converter_.document, "\u2022 "));
        return {};
    }

    Status visit(const xmlNode* node) {
        if (isWordElement(node, "t")) return addText(firstChildText(node), escapeHtml(firstChildText(node)));
        // Becomes a plain space here, whereas paragraphText yields a tab character. Both are one
        // character, so the count in textCharacters still agrees.
        if (isWordElement(node, "tab") && !isTabStop(node)) return addText(" ", " ");
        if (isWordElement(node, "br") || isWordElement(node, "cr")) return addText("\n", "<br>");
        if (hasLocalName(node, "blip")) {
            // White space alone is carried on to the text after the image.
            if (pendingVisible_) cutBlock();
            return renderImage(converter_, node);
        }
        if (isTextBox(node)) {
            // A text box's paragraphs stand on their own between the two parts of this one.
            DOCX_TRY(end());
            // Goes back through walkBody, so nested text boxes count towards the depth limit. The
            // outer walk does not enter the box itself, or its text would appear twice.
            DOCX_TRY(walkBody(converter_, node));
            // Reopens the tag without the bullet, because the rest still belongs to the same list
            // item.
            return appendHtml(converter_.document, "<" + tag() + ">");
        }
        return {};
    }

    Status end() {
        // A paragraph of white space alone yields no block, though its empty-looking tag pair
        // stays in the HTML. Before a text box, such white space remains in pending_ and joins the
        // text after the box.
        if (pendingVisible_) cutBlock();
        return appendHtml(converter_.document, "</" + tag() + ">\n");
    }

private:
    // One digit is enough, since headingLevel returns 1 to 6.
    std::string tag() const { return level_ ? std::string{'h', static_cast<char>('0' + *level_)} : std::string("p"); }

    // Takes the text twice because the forms differ: blocks hold it unescaped, the HTML needs it
    // escaped or as a line break tag.
    Status addText(std::string_view text, std::string_view html) {
        pending_ += text;
        pendingVisible_ = pendingVisible_ || hasVisibleCharacter(text);
        return appendHtml(converter_.document, html);
    }

    void cutBlock() {
        auto& blocks = converter_.document.blocks;
        // The level is tested first, so a numbered heading becomes a heading block and not a list
        // item.
        if (level_) blocks.emplace_back(HeadingBlock{*level_, std::move(pending_)});
        else if (listItem_) blocks.emplace_back(ListItemBlock{std::move(pending_)});
        else blocks.emplace_back(ParagraphBlock{std::move(pending_)});
        // A moved-from string has an unspecified value, so it must be cleared before more text is
        // added.
        pending_.clear();
        pendingVisible_ = false;
    }

    DocxConverter& converter_;
    std::optional<unsigned> level_;
    bool listItem_;
    std::string pending_;
    bool pendingVisible_ = false;  // whether pending_ holds a character other than white space
};

Status convertParagraph(DocxConverter& converter, const xmlNode* paragraph) {
    // Text boxes count as the paragraphs they become.
    converter.document.textCharacters += scalarCount(paragraphText(converter.visibility, paragraph, false));
    const xmlNode* properties = firstWordChild(paragraph, "pPr");
    const std::string style = lowerAscii(valOf(firstWordChild(properties, "pStyle")).value_or(""));
    // The mere presence of numPr makes a list item; its content is not examined.
    ParagraphWriter writer(converter, headingLevel(properties, style), firstWordChild(properties, "numPr") != nullptr);
    DOCX_TRY(writer.begin());
    // Text boxes are visited but not entered: ParagraphWriter::visit walks their content itself.
    DOCX_TRY(converter.visibility.visit(
        paragraph, [&](const xmlNode* node) { return writer.visit(node); },
        [](const xmlNode* node) { return !isTextBox(node); }));
    return writer.end();
}

// Walks an element known to be visible, so each child's own test settles
// whether it is visible.
Status walkBody(DocxConverter& converter, const xmlNode* element) {
    // Up to 128 calls may be active at once. An endless or very deep chain of wrappers and text
    // boxes ends here as too large, not as a stack overflow.
    if (converter.depth >= kMaxDepth) return fail(kTooLarge);
    ++converter.depth;
    for (const xmlNode* child = element->children; child; child = child->next) {
        // Hidden children are dropped here, which keeps the rule that this function and the
        // converters it calls receive visible elements.
        if (!isElement(child) || converter.visibility.hidesItself(child)) continue;
        if (isWordElement(child, "p")) DOCX_TRY(convertParagraph(converter, child));
        else if (isWordElement(child, "tbl")) DOCX_TRY(convertTable(converter, child));
        else DOCX_TRY(walkBody(converter, child));
    }
    --converter.depth;
    return {};
}

// ---------------------------------------------------------------------------
// Tables

struct PartRange {
    // A half-open range of indexes into the data rows, without the header: start 0 and end 3 hold
    // rows 0, 1 and 2.
    std::size_t start;
    std::size_t end;
};

std::uint64_t rowCost(const Row& row) {
    // Without this case, size() - 1 would wrap for a row without cells.
    if (row.empty()) return 1;
    // Adds 1 for the row, 3 for each gap between cells, and the text in bytes. The cells "ab", "c"
    // and "" cost 3 * 2 + 1 + 3 = 10.
    std::uint64_t cost = 3 * (row.size() - 1) + 1;
    for (const auto& cell : row) cost += cell.size();
    return cost;
}

// Joins the paragraphs at any depth of the cell with " / ", which is also how the text of nested
// tables ends up in the outer cell. A hidden or empty paragraph adds no text but still takes its
// separator.
std::string cellText(Visibility& visibility, const xmlNode* cell) {
    std::string text;
    bool first = true;
    for (const xmlNode* node = nextInTree(cell, cell, true); node;) {
        const bool paragraph = isWordElement(node, "p");
        if (paragraph) {
            if (!first) text += " / ";
            text += paragraphText(visibility, node);
            first = false;
        }
        // paragraphText has already read everything below a paragraph, text boxes included, so its
        // subtree is passed over. Entering it would repeat the text box paragraphs.
        node = nextInTree(node, cell, !paragraph);
    }
    return text;
}

// The width the table declares. It is just a starting value, since readRow raises it for a wider
// row, and a missing grid gives 0.
std::uint64_t gridColumnCount(const xmlNode* table) {
    std::uint64_t columns = 0;
    for (const xmlNode* grid = table->children; grid; grid = grid->next) {
        if (!isWordElement(grid, "tblGrid")) continue;
        for (const xmlNode* column = grid->children; column; column = column->next)
            if (isWordElement(column, "gridCol")) ++columns;
    }
    return columns;
}

// Handles one table and is then discarded. The steps of convert depend on their order: rows are
// read to learn the width, the padded size is checked, the rows are padded and the header taken
// off, and only then are the block and its parts written.
class TableConverter {
public:
    TableConverter(DocxConverter& converter, const xmlNode* table) : converter_(converter), table_(table) {}

    Status convert() {
        std::vector<const xmlNode*> rowElements;
        for (const xmlNode* child = table_->children; child; child = child->next)
            if (isWordElement(child, "tr") && !converter_.visibility.hidesItself(child)) rowElements.push_back(child);
        if (rowElements.size() > kMaxTableRows) return fail(kTooLarge);
        document().tableCount += 1;
        document().tableRowCounts.push_back(rowElements.size());
        // Only the first visible row can be the header; the same flag on later rows has no effect.
        const bool headerFlag = !rowElements.empty() && hasPropertyOn(rowElements.front(), "trPr", "tblHeader");
        columns_ = gridColumnCount(table_);
        for (const xmlNode* row : rowElements) DOCX_TRY(readRow(row));
        // Must precede takeHeaders, which pads each row to the full width. Otherwise one wide row
        // among many short ones could demand a huge amount of memory before the limit is tested.
        DOCX_TRY(countCells(headerFlag));
        takeHeaders(headerFlag);
        // Read before the block is appended, so it is the index that block will have.
        const std::size_t blockIndex = document().blocks.size();
        // Copies headers and rows, because the parts written below still need them.
        document().blocks.emplace_back(TableBlock{headers_, rows_});
        auto parts = splitIntoParts();
        if (!parts) return fail(parts.error());
        // The number of stored parts never exceeds the cap, so the subtraction cannot wrap.
        if (parts->size() > kMaxTableParts - document().tableParts.size()) return fail(kTooLarge);
        if (parts->size() > 1) addWarning(document(), warning::kLongTablesSplit);
        for (std::size_t i = 0; i < parts->size(); ++i) DOCX_TRY(writePart(blockIndex, i, *parts));
        // Cells hold plain text, so the table's pictures are written after its last part.
        return renderTableImages();
    }

private:
    DocxDocument& document() { return converter_.document; }

    Status readRow(const xmlNode* rowElement) {
        // Columns skipped at the start of a row become empty cells, which keeps the later cells in
        // their columns. A missing or unreadable value counts as 0.
        const std::uint64_t before =
            parseUnsigned(valOf(firstWordGrandchild(rowElement, "trPr", "gridBefore")).value_or("")).value_or(0);
        // Limits the value before it enters the sum and sizes the row, so neither can grow out of
        // hand.
        if (before > kMaxRowCells) return fail(kTooLarge);
        if (converter_.cellCount + cellsRead_ + before > converter_.cellLimit) return fail(kTooLarge);
        Row row(static_cast<std::size_t>(before));
        for (const xmlNode* cell = rowElement->children; cell; cell = cell->next)
            if (isWordElement(cell, "tc")) DOCX_TRY(readCell(cell, row));
        // Cells of this table read so far. The converter's own total does not include them until
        // countCells, so the checks while reading add the two.
        cellsRead_ += row.size();
        columns_ = std::max<std::uint64_t>(columns_, row.size());
        rows_.push_back(std::move(row));
        return {};
    }

    Status readCell(const xmlNode* cell, Row& row) {
        // A missing or unreadable span counts as 1, but an explicit 0 is refused below.
        const std::uint64_t span =
            parseUnsigned(valOf(firstWordGrandchild(cell, "tcPr", "gridSpan")).value_or("")).value_or(1);
        // The row never holds more than 1024 cells here, so the subtraction cannot wrap. After
        // 1000 cells, a span of 24 still fits and 25 is refused.
        if (span == 0 || span > kMaxRowCells - row.size()) return fail(kTooLarge);
        // The cells of the current row are not yet in cellsRead_, so row.size() is added
        // separately.
        if (converter_.cellCount + cellsRead_ + row.size() + span > converter_.cellLimit) return fail(kTooLarge);
        std::string text = cellText(converter_.visibility, cell);
        document().textCharacters += scalarCount(text);
        // cellText has already taken in the nested table's text; this search only decides whether
        // to warn that its structure was lost.
        if (findDescendant(cell, [](const xmlNode* node) { return isWordElement(node, "tbl"); }))
            addWarning(document(), warning::kNestedTables);
        row.push_back(std::move(text));
        // The text stays in the first column of the span and the others are left empty: "A" over
        // three columns becomes "A", "", "".
        row.resize(row.size() + static_cast<std::size_t>(span - 1));
        return {};
    }

    Status countCells(bool headerFlag) {
        // The declared grid has not been limited before this point, so the check covers it as well
        // as the rows.
        if (columns_ > kMaxRowCells) return fail(kTooLarge);
        // Without a header row, one is generated and has to be counted too. Ten rows of four
        // columns count 40 with the flag and 44 without it.
        const std::uint64_t cells = rows_.size() * columns_ + (headerFlag ? 0 : columns_);
        if (cells > converter_.cellLimit - converter_.cellCount) return fail(kTooLarge);
        converter_.cellCount += cells;
        return {};
    }

    void takeHeaders(bool headerFlag) {
        // Makes the table rectangular, as the cell counts assume. It cannot cut a row, since
        // columns_ is at least the length of the longest one.
        for (auto& row : rows_) row.resize(static_cast<std::size_t>(columns_));
        if (headerFlag) {
            // The flag is set only if there is a first row, so front is valid. From here on, rows_
            // holds data rows alone.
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
        // One empty part, so that a table with only a header is still written and recorded.
        if (rows_.empty()) return std::vector<PartRange>{{0, 0}};
        std::vector<PartRange> parts;
        std::uint64_t total = headerCost;
        std::size_t start = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::uint64_t cost = rowCost(rows_[i]);
            // Such a row would not fit even into a part of its own, and rows are not divided.
            if (headerCost + cost > kPartBudget) return fail(kRowTooLarge);
            // Fills each part as far as it goes. With a header of 100 and rows of 1500, 1200 and
            // 400, the total reaches 2800 after two rows; the third would make 3200, so a part
            // with rows 0 and 1 is closed and the next one starts at 100 + 400 = 500.
            if (total + cost > kPartBudget && i > start) {
                parts.push_back({start, i});
                start = i;
                total = headerCost + cost;
            } else {
                total += cost;
            }
        }
        // The last part is still open when the loop ends and holds at least the final row.
        parts.push_back({start, rows_.size()});
        return parts;
    }

    // Shows rows counted from 1 with both ends included, so start is raised by one while the
    // exclusive end already fits. The third of three rows alone reads "this part rows 3-3".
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
            DOCX_TRY(appendHtml(document(), escapeHtml(cell)));
            DOCX_TRY(appendHtml(document(), close));
        }
        return appendHtml(document(), "</tr>\n");
    }

    Status writePart(std::size_t blockIndex, std::size_t index, const std::vector<PartRange>& parts) {
        const PartRange& range = parts[index];
        // The added 1 is the header, which each part repeats. Ten rows of four columns split into
        // six and four give 28 + 20 = 48 cells, more than the 44 counted for the table.
        const std::uint64_t cells = (range.end - range.start + 1) * columns_;
        if (cells > kCellLimit - converter_.renderedCellCount) return fail(kTooLarge);
        converter_.renderedCellCount += cells;
        // Stays empty for a table in one piece, which then has no caption in the HTML and a null
        // one in the JSON.
        std::optional<std::string> text;
        if (parts.size() > 1) text = caption(index, parts);
        DOCX_TRY(appendHtml(document(), "<table>"));
        if (text) DOCX_TRY(appendHtml(document(), "<caption>" + escapeHtml(*text) + "</caption>"));
        DOCX_TRY(appendCells("<th>", headers_, "</th>"));
        const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(range.start);
        const auto last = rows_.begin() + static_cast<std::ptrdiff_t>(range.end);
        for (auto row = first; row != last; ++row) DOCX_TRY(appendCells("<td>", *row, "</td>"));
        DOCX_TRY(appendHtml(document(), "</table>\n"));
        // tableCount was raised at the start of convert, so the index of this table is one less.
        // The caption can be moved because the HTML already has its copy.
        document().tableParts.push_back(DocxTablePart{
            .sourceBlockIndex = blockIndex,
            .sourceTableIndex = document().tableCount - 1,
            .partIndex = index + 1,
            .partCount = parts.size(),
            .sourceDataRowCount = rows_.size(),
            .rowStart = rows_.empty() ? 0 : range.start + 1,
            .rowEnd = range.end,
            .headers = headers_,
            .rows = std::vector<Row>(first, last),
            .caption = std::move(text),
        });
        return {};
    }

    Status renderTableImages() {
        // The walk skips hidden rows, cells and runs, and it reaches the pictures of nested tables
        // too. The table itself was found visible by walkBody.
        return converter_.visibility.visit(table_, [&](const xmlNode* node) -> Status {
            if (!hasLocalName(node, "blip")) return {};
            addWarning(document(), warning::kTableImages);
            return renderImage(converter_, node);
        });
    }

    DocxConverter& converter_;
    const xmlNode* table_;
    std::uint64_t columns_ = 0;
    // Sum of the row lengths before padding; serves the early limit checks in readRow and
    // readCell.
    std::uint64_t cellsRead_ = 0;
    // Includes a header row until takeHeaders moves it to headers_.
    std::vector<Row> rows_;
    Row headers_;
};

Status convertTable(DocxConverter& converter, const xmlNode* table) { return TableConverter(converter, table).convert(); }

// ---------------------------------------------------------------------------
// Images

std::optional<std::string_view> imageMimeType(std::string_view path) {
    // The type follows from the extension alone, without regard to case; the image data is not
    // examined. "word/media/A.JPG" gives image/jpeg.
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

std::optional<std::string> alternativeText(DocxConverter& converter, const xmlNode* picture) {
    // The description belongs to the enclosing drawing, not to the picture element, so a picture
    // outside a drawing has none.
    const xmlNode* drawing = picture->parent;
    while (drawing && !isWordElement(drawing, "drawing")) drawing = drawing->parent;
    if (!drawing) return std::nullopt;
    // Remembered per drawing: one drawing may hold many pictures.
    const auto [entry, added] = converter.drawingProperties.try_emplace(drawing, nullptr);
    if (added) entry->second = findDescendant(drawing, [](const xmlNode* node) { return hasLocalName(node, "docPr"); });
    const xmlNode* properties = entry->second;
    if (!properties) return std::nullopt;
    auto text = attributeValue(properties, "descr");
    // The title stands in only when descr is absent. A descr that is present but empty leads to no
    // alternative text.
    if (!text) text = attributeValue(properties, "title");
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// An image that cannot be resolved or has no supported type is skipped with a warning and the
// conversion goes on. Once a path and type are found, though, a failure to read the entry ends the
// conversion with that error.
Status renderImage(DocxConverter& converter, const xmlNode* picture) {
    DocxDocument& document = converter.document;
    const auto id = attributeValue(picture, "embed");
    if (!id) {
        addWarning(document, warning::kExternalImages);
        return {};
    }
    // Also fails for ids of external or rejected targets, because readImageRelationships does not
    // record those.
    const auto target = converter.relationships.find(*id);
    if (target == converter.relationships.end()) {
        addWarning(document, warning::kUnavailableImages);
        return {};
    }
    const auto mime = imageMimeType(target->second);
    if (!mime) {
        addWarning(document, warning::kUnsupportedImages);
        return {};
    }
    auto data = converter.archive.read(target->second);
    if (!data) return fail(data.error());
    const auto alt = alternativeText(converter, picture);
    const std::string altPart = alt ? " alt=\"" + escapeHtml(*alt) + "\"" : "";
    const std::string head = "<img src=\"data:" + std::string(*mime) + ";base64,";
    // The exact length of the finished element; the two single characters are the closing quote
    // and the closing bracket. Testing it first avoids encoding an image that would not fit and
    // leaves html without half an element.
    const std::size_t length = head.size() + base64Length(data->size()) + 1 + altPart.size() + 1;
    if (length > kMaxHtmlBytes - document.html.size()) return fail(kTooLarge);
    document.html += head;
    // Encodes straight into the HTML, which saves a second copy of what may be megabytes of text.
    appendBase64(document.html, *data);
    document.html += '"';
    document.html += altPart;
    document.html += '>';
    document.blocks.emplace_back(ImageBlock{alt});
    document.embeddedImageCount += 1;
    return {};
}

// ---------------------------------------------------------------------------
// Package loading

Result<XmlDocPtr> readXmlPart(const DocxConverter& converter, std::string_view name) {
    auto data = converter.archive.read(name);
    if (!data) return fail(data.error());
    // Has to come before parsing, because parseXml forces the parser to UTF-8 and ignores the
    // declared encoding. The text helpers also rely on valid input.
    if (!isValidUtf8(*data)) return fail(kInvalidDocument);
    return parseXml(*data);
}

template <class Visit>
void forEachElement(const xmlDoc* doc, Visit visit) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    // Starts with the root element itself, unlike findDescendant. Without a root the loop does not
    // run.
    for (const xmlNode* node = root; node; node = nextInTree(node, root, true))
        if (isElement(node)) visit(node);
}

bool hasMainDocumentOverride(const xmlDoc* types) {
    bool found = false;
    forEachElement(types, [&](const xmlNode* element) {
        // Both attributes must sit on the same element. The walk cannot stop early, but once found
        // is true the comparisons are skipped.
        found = found || (attributeValue(element, "PartName") == "/word/document.xml" &&
                          attributeValue(element, "ContentType") == kMainContentType);
    });
    return found;
}

std::string relationshipPath(std::string_view target) {
    // A path from the package root loses its leading slash, since archive names have none:
    // "/word/media/a.png" becomes "word/media/a.png". Other targets are taken relative to the
    // folder "word", so "media/a.png" gives the same path.
    if (target.starts_with("/word/")) return std::string(target.substr(target.find_first_not_of('/')));
    return "word/" + std::string(target);
}

void readImageRelationships(DocxConverter& converter, const xmlDoc* relationships) {
    forEachElement(relationships, [&](const xmlNode* element) {
        if (!hasLocalName(element, "Relationship")) return;
        if (attributeValue(element, "TargetMode") == "External") return;
        const auto id = attributeValue(element, "Id");
        const auto target = attributeValue(element, "Target");
        const auto type = attributeValue(element, "Type");
        // Testing the ending accepts the image type of both the transitional and the strict
        // format, whose addresses differ in the part before it.
        if (!id || !target || !type || !type->ends_with("/image")) return;
        std::string path = relationshipPath(*target);
        // Drops targets that climb out of the folder, contain a backslash or look like an address
        // with a scheme. The warning is given even if no picture refers to the relationship.
        if (hasParentComponent(path) || path.find_first_of(":\\") != std::string::npos) {
            addWarning(converter.document, warning::kUnavailableImages);
            return;
        }
        // If an id occurs twice, the later target replaces the earlier one.
        converter.relationships[*id] = std::move(path);
    });
}

const xmlNode* findBody(const xmlDoc* doc) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (isWordElement(root, "body")) return root;
    return findDescendant(root, [](const xmlNode* node) { return isWordElement(node, "body"); });
}

bool hasLegacySignature(std::span<const std::uint8_t> input) {
    static constexpr std::array<std::uint8_t, 4> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0};
    // The length is compared first, so an input shorter than the signature is not read past its
    // end.
    return input.size() >= kCompoundFile.size() && std::equal(kCompoundFile.begin(), kCompoundFile.end(), input.begin());
}

Result<DocxDocument> load(std::span<const std::uint8_t> input) {
    // Comes before the archive is opened, since such a file would otherwise get the general
    // message for unreadable documents and not the advice on how to save it.
    if (hasLegacySignature(input)) return fail(kLegacyWord);
    auto package = Package::open(input);
    if (!package) return fail(package.error());
    if (package->entryCount() > kMaxEntries) return fail(kTooLarge);
    DocxConverter converter(std::move(*package));
    // Must run before the first contains or read, because it fills the name map both depend on.
    DOCX_TRY(converter.archive.examineEntries());
    {
        // The inner scope frees this tree before the next part is parsed, so the trees do not add
        // up in memory.
        auto types = readXmlPart(converter, kContentTypesPart);
        if (!types) return fail(types.error());
        if (!hasMainDocumentOverride(types->get())) return fail(kInvalidDocument);
    }
    // The relationships part is optional. Without it the document still converts, and its embedded
    // pictures are reported as unavailable.
    if (converter.archive.contains(kRelationshipsPart)) {
        auto relationships = readXmlPart(converter, kRelationshipsPart);
        if (!relationships) return fail(relationships.error());
        readImageRelationships(converter, relationships->get());
    }
    auto main = readXmlPart(converter, kMainPart);
    if (!main) return fail(main.error());
    // The body points into the tree owned by main, as do the converter's caches, so main has to
    // stay alive until the walk is over.
    const xmlNode* body = findBody(main->get());
    if (!body) return fail(kInvalidDocument);
    // The walk assumes a visible start, so the ancestors of the body are checked once here. A
    // hidden body is not walked, and the check below then reports an empty document.
    if (converter.visibility.isVisible(body)) DOCX_TRY(walkBody(converter, body));
    // White space counts as text here, so a document holding just spaces passes. Generated column
    // names do not count, so a table without text or images is empty.
    if (converter.document.textCharacters == 0 && converter.document.embeddedImageCount == 0)
        return fail(kEmptyDocument);
    // A member of a local object is not moved on return by itself; without std::move the whole
    // document would be copied.
    return std::move(converter.document);
}

// ---------------------------------------------------------------------------
// Envelope

void writeBlock(JsonWriter& json, const DocxBlock& block) {
    json.beginObject();
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, HeadingBlock>) {
                json.stringMember("kind", "heading");
                json.numberMember("level", value.level);
                json.stringMember("text", value.text);
            } else if constexpr (std::is_same_v<T, ParagraphBlock> || std::is_same_v<T, ListItemBlock>) {
                json.stringMember("kind", std::is_same_v<T, ParagraphBlock> ? "paragraph" : "listItem");
                json.stringMember("text", value.text);
            } else if constexpr (std::is_same_v<T, TableBlock>) {
                // "headers" sorts before "kind", so the kind is not the first member in a table.
                // JsonWriter does not sort, so a new member has to be put in its place by hand.
                json.stringsMember("headers", value.headers);
                json.stringMember("kind", "table");
                json.rowsMember("rows", value.rows);
            } else {
                json.nullableMember("alt", value.alt);
                json.stringMember("kind", "image");
            }
        },
        block);
    json.endObject();
}

void writeTablePart(JsonWriter& json, const DocxTablePart& part) {
    json.beginObject();
    json.nullableMember("caption", part.caption);
    json.stringsMember("headers", part.headers);
    json.numberMember("partCount", part.partCount);
    json.numberMember("partIndex", part.partIndex);
    // Capital letters come before small ones in byte order, hence rowEnd, rowStart, rows.
    json.numberMember("rowEnd", part.rowEnd);
    json.numberMember("rowStart", part.rowStart);
    json.rowsMember("rows", part.rows);
    json.numberMember("sourceBlockIndex", part.sourceBlockIndex);
    json.numberMember("sourceDataRowCount", part.sourceDataRowCount);
    json.numberMember("sourceTableIndex", part.sourceTableIndex);
    json.endObject();
}

void writeDocument(JsonWriter& json, const DocxDocument& document) {
    json.beginObject();
    json.key("blocks");
    json.beginArray();
    for (const auto& block : document.blocks) writeBlock(json, block);
    json.endArray();
    json.numberMember("embeddedImageCount", document.embeddedImageCount);
    json.stringMember("html", document.html);
    json.numberMember("tableCount", document.tableCount);
    json.key("tableParts");
    json.beginArray();
    for (const auto& part : document.tableParts) writeTablePart(json, part);
    json.endArray();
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
}

// Members in byte order of their names, at every level. An input over the
// size limit is refused from its length alone, without reading it.
std::string buildEnvelope(const std::uint8_t* bytes, std::size_t length) {
    // A null pointer becomes an empty input, which Package::open refuses as an invalid document,
    // so the pointer is not read.
    const auto result = length > kMaxInputBytes ? Result<DocxDocument>(fail(kTooLarge))
                                                : load(bytes ? std::span(bytes, length) : std::span<const std::uint8_t>());
    JsonWriter json;
    json.beginObject();
    if (result) {
        // The two branches place engineVersion differently because "document" sorts before it and
        // "error" after it.
        json.key("document");
        writeDocument(json, *result);
        json.stringMember("engineVersion", kEngineVersion);
    } else {
        json.stringMember("engineVersion", kEngineVersion);
        json.key("error");
        json.beginObject();
        json.stringMember("code", result.error().code);
        json.stringMember("message", result.error().message);
        json.endObject();
    }
    json.key("ok");
    json.boolean(result.has_value());
    json.numberMember("schemaVersion", 1);
    json.endObject();
    return json.take();
}

// Returned when memory runs out; docx_free_string knows it and leaves it alone.
constexpr char kOutOfMemoryEnvelope[] =
    R"({"engineVersion":"0.2.0","error":{"code":"documentTooLarge","message":"That Word document is too large or )"
    R"(complex. Try a smaller document or export it as PDF."},"ok":false,"schemaVersion":1})";

// Uses malloc because the string is released with free on the other side of the C interface. The
// extra byte holds the terminator. If there is no memory for the copy, the static envelope is
// returned, so callers do not get null.
const char* copyToMalloc(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return kOutOfMemoryEnvelope;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

#undef DOCX_TRY

}  // namespace
}  // namespace docx

// ---------------------------------------------------------------------------
// C interface, under other names beside the library's

extern "C" const char* docx_reference_convert(const uint8_t* bytes, size_t length) {
    // No exception may cross into C code. The fallback is a constant, so returning it needs no
    // memory at a moment when there may be none.
    try {
        return docx::copyToMalloc(docx::buildEnvelope(bytes, length));
    } catch (...) {
        return docx::kOutOfMemoryEnvelope;
    }
}

extern "C" void docx_reference_free_string(const char* json) {
    // Compares the address, not the text, to recognise the constant that did not come from malloc.
    // Null is accepted and ignored.
    if (json && json != docx::kOutOfMemoryEnvelope) std::free(const_cast<char*>(json));
}
