// The Word converter's pieces, shared by its source files; not part of the
// library's interface.
//
// A conversion: the package is opened (package.cpp), its parts are inflated
// into the parser's own input and read as SAX events (xml.cpp). The main
// part's reader (body.cpp) follows the body's containers as they come and
// keeps each paragraph, table, run, drawing or alternate content below them
// whole until it ends (kept.cpp), then walks it into the document: text
// blocks and HTML (kept.cpp), tables (tables.cpp) and pictures (images.cpp),
// written as envelope JSON as the walk goes (envelope.cpp, json.cpp) into
// blocks of memory of the library's own (memory.cpp). Text helpers and
// escapes are in text.cpp.
//
// Errors travel as std::expected values. The only exceptions are allocation
// failures from the standard library, caught at the C interface.
#pragma once

#include <libxml/parser.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace docx {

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

constexpr DocxError kInvalidDocument{"invalidDocument",
                                     "Couldn't read that Word document. Try saving a new .docx copy in Word."};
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
constexpr DocxError kEmptyDocument{"emptyDocument",
                                   "There is no readable text or supported image in that Word document."};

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

inline std::unexpected<DocxError> fail(const DocxError& error) { return std::unexpected(error); }

#define DOCX_TRY(expr)                                                                               \
    do {                                                                                             \
        if (auto docx_status_ = (expr); !docx_status_) return std::unexpected(docx_status_.error()); \
    } while (false)

// ---------------------------------------------------------------------------
// Text helpers and escapes (text.cpp)

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t load8(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether one of eight bytes is `c`.
inline bool hasByte(std::uint64_t bytes, char c) {
    const std::uint64_t word = bytes ^ (static_cast<unsigned char>(c) * kEveryByte);
    return (word - kEveryByte) & ~word & kHighBits;
}

bool isValidUtf8(std::string_view text);

// Counts Unicode scalar values of valid UTF-8.
std::uint64_t scalarCount(std::string_view text);

// Whether valid UTF-8 text holds a character that is not Unicode White_Space.
bool hasVisibleCharacter(std::string_view text);

// An optional "+", then one or more ASCII digits, without overflow.
std::optional<std::uint64_t> parseUnsigned(std::string_view text);

// The same form, limited to an unsigned 8-bit value.
std::optional<unsigned> parseSmallNumber(std::string_view text);

std::string lowerAscii(std::string text);

inline std::string_view htmlEntity(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
    }
}

std::size_t escapedHtmlSize(std::string_view text);

std::string escapeHtml(std::string_view text);

inline std::size_t base64Length(std::size_t size) { return (size + 2) / 3 * 4; }

// Writes base64Length(data.size()) characters at `out`.
void encodeBase64(char* out, std::string_view data);

// Whether one of eight bytes is below 0x20, a quotation mark or a backslash.
inline bool mayNeedJsonEscape(std::uint64_t bytes) {
    const std::uint64_t control = (bytes - 0x20 * kEveryByte) & ~bytes & kHighBits;
    return control || hasByte(bytes, '"') || hasByte(bytes, '\\');
}

inline bool needsJsonEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// The escape of one byte that needs one; for the two kinds of text below.
template <class Out>
void appendJsonEscape(Out& out, unsigned char byte);

// The inside of a JSON string.
template <class Out>
void appendJsonEscaped(Out& out, std::string_view text);

// ---------------------------------------------------------------------------
// Memory blocks (memory.cpp)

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
    ~MallocText();

    MallocText& operator+=(std::string_view text) {
        reserve(text.size());
        std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
        return *this;
    }
    MallocText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    // Room for `more` bytes, made at once.
    void reserve(std::size_t more) {
        if (more > capacity_ - size_) grow(more);
    }

    // The NUL-terminated text, now the caller's.
    char* release();

private:
    void grow(std::size_t more);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Gives the whole pages inside [from, to) back to the system at once; they
// read as zeros if touched again.
void discardPages(const void* from, const void* to);

// Pages of memory of our own: untouched pages take no memory, and unmapping
// gives them back at once, where a freed malloc block may stay with the
// allocator.
class MappedBlock {
public:
    explicit MappedBlock(std::size_t size);
    MappedBlock(MappedBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedBlock& operator=(MappedBlock&&) = delete;
    ~MappedBlock() { unmap(); }

    void unmap();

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
    void moveTo(MallocText& out);

private:
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

    void put(std::string_view text) {
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
        room_ -= text.size();
        size_ += text.size();
    }

    void addChunk();

    std::vector<MappedBlock> chunks_;
    char* end_ = nullptr;
    std::size_t room_ = 0;
    std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------
// JSON writer (json.cpp): compact, members written in the order the caller
// gives them; into a MallocText or a ChunkedText.

using Row = std::vector<std::string>;

template <class Out>
class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(std::string_view name);
    void string(std::string_view text);
    void optionalString(const std::optional<std::string>& text);
    void number(std::uint64_t value);
    void boolean(bool value);
    void stringArray(const Row& texts);
    // A value written elsewhere, moved in whole into the envelope.
    void raw(ChunkedText& value) requires std::same_as<Out, MallocText>;

    void stringMember(std::string_view name, std::string_view text);
    void numberMember(std::string_view name, std::uint64_t value);
    void nullableMember(std::string_view name, const std::optional<std::string>& text);
    void stringsMember(std::string_view name, const Row& texts);
    void rowsMember(std::string_view name, std::span<const Row> rows);
    void rawMember(std::string_view name, ChunkedText& value) requires std::same_as<Out, MallocText>;

    Out& out() { return out_; }

private:
    void open(char bracket);
    void close(char bracket);
    void separate();
    void writeString(std::string_view text);

    Out out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// ---------------------------------------------------------------------------
// ZIP package over the input bytes (package.cpp; libzip, read only).

// Whether one of the "/"-separated components is exactly "..".
bool hasParentComponent(std::string_view path);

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
    static Result<Package> open(std::span<const std::uint8_t> bytes);

    zip_int64_t entryCount() const { return zip_get_num_entries(archive_.get(), 0); }

    bool contains(std::string_view name) const { return names_.contains(std::string(name)); }

    // Opens every entry, refuses unsafe or repeated names and caps the
    // declared sizes, alone and together; fills the name map on the way.
    Status examineEntries();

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

    Result<std::string> read(std::string_view name) const;

private:
    explicit Package(ArchivePtr archive) : archive_(std::move(archive)) {}

    Result<EntryPtr> openEntry(zip_uint64_t index, zip_stat_t& stat) const;

    ArchivePtr archive_;
    std::unordered_map<std::string, zip_uint64_t> names_;
};

// ---------------------------------------------------------------------------
// XML (xml.cpp): libxml2's SAX2 parser with namespaces, no DTD, no network,
// a node limit. The parts are read as events; no document tree is built.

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

enum class Attr : std::uint8_t { Other, ContentType, Id, PartName, Target, TargetMode, Type, descr, embed, title, val };

// The names of one parse, known by their address in the parser's dictionary.
class NameTable;

class Attributes {
public:
    Attributes(const xmlChar** raw, int count, const NameTable& names) : raw_(raw), count_(count), names_(names) {}

    // The first attribute of that local name, in any namespace.
    std::optional<std::string> value(Attr name) const;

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
bool isOn(const std::optional<std::string>& value);

struct ContextFreer {
    void operator()(xmlParserCtxtPtr context) const;
};
using ContextPtr = std::unique_ptr<xmlParserCtxt, ContextFreer>;

// A part as the parser will read it: libxml2 exempts only its own memory
// inputs from its lookup limit, so it holds its own copy, filled here piece
// by piece as the part is inflated rather than copied whole from ours.
class XmlInput {
public:
    void append(std::string_view piece);

    // The whole part; empty when it was, or when it could not be held.
    std::string_view text() const;

    // The parser, set at the start of the whole part; null when there is none.
    ContextPtr take();

private:
    ContextPtr context_;
    bool failed_ = false;
};

// One parse of the whole part into `sink`; the part is checked before the
// parser starts on it.
Status readXml(XmlInput& input, XmlSink& sink);

// ---------------------------------------------------------------------------
// The document as the envelope will hold it (envelope.cpp): written as the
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
    Status appendText(std::string_view text);

    // Base64 needs no JSON escape.
    void appendBase64(std::string_view data);

    // The JSON string, closed.
    ChunkedText& finish() {
        json_ += '"';
        return json_;
    }

private:
    ChunkedText json_;
    std::size_t size_ = 0;
};

struct DocxDocument {
    DocxDocument();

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

void addWarning(DocxDocument& document, std::string_view code);

inline Status appendHtml(DocxDocument& document, std::string_view piece) { return document.html.append(piece); }

inline Status appendTextHtml(DocxDocument& document, std::string_view text) { return document.html.appendText(text); }

// A heading (with its level), a list item or a paragraph.
void addTextBlock(DocxDocument& document, std::optional<unsigned> level, bool listItem, std::string_view text);

void addTableBlock(DocxDocument& document, const Row& headers, std::span<const Row> rows);

void addImageBlock(DocxDocument& document, const std::optional<std::string>& alt);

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

void addTablePart(DocxDocument& document, const DocxTablePart& part);

// One conversion's state.
struct DocxConverter {
    explicit DocxConverter(Package package) : archive(std::move(package)) {}

    DocxDocument document;
    Package archive;
    std::unordered_map<std::string, std::string> relationships;  // image ids to their parts
    unsigned depth = 0;
    std::uint64_t cellCount = 0;
    std::uint64_t cellLimit = kCellLimit;
    std::uint64_t renderedCellCount = 0;
};

// ---------------------------------------------------------------------------
// A kept element (kept.cpp): a paragraph, table, run, drawing or alternate
// content read whole, because the rules inside it look ahead (a run's
// properties, a later "Choice", a paragraph's properties, a drawing's
// description, a table's grid and row properties).

constexpr std::uint32_t kNoNode = UINT32_MAX;

// Text kept from the part: an attribute value or the text of a `t` element.
struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;
};

// One element of a kept element, the kept element itself first. They are
// stored in document order, so the descendants of an element are the ones
// after it up to its `last`.
struct KeptNode {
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

class KeptElement {
public:
    const KeptNode& operator[](std::uint32_t index) const { return nodes_[index]; }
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

    void clear();

    // The reader's events from the kept element's start to its end.
    void start(const XmlElement& element);
    void end();
    void characters(std::string_view text);
    void otherNode() { open_.back().firstChild = FirstChild::Ended; }

private:
    enum class FirstChild : std::uint8_t { None, Text, Ended };
    struct Open {
        std::uint32_t index;
        FirstChild firstChild;
    };

    Span keep(const std::optional<std::string>& value);
    void keepAttributes(KeptNode& node, const XmlElement& element);

    std::vector<KeptNode> nodes_;
    std::vector<Open> open_;
    std::string texts_;
    std::vector<std::uint32_t> drawings_;  // open drawings without a "docPr" yet
};

// Whether the element hides itself and everything inside it.
bool hidesItself(const KeptElement& kept, std::uint32_t index);

// Visits `root` (already known visible) and its visible descendants in
// document order, not entering the elements for which `enter` is false
// (after visiting them); a hidden element hides its whole subtree.
template <class Visit, class Enter>
Status visit(const KeptElement& kept, std::uint32_t root, Visit visitor, Enter enter) {
    for (std::uint32_t index = root; index <= kept.last(root);) {
        const bool hidden = index != root && hidesItself(kept, index);
        if (!hidden) DOCX_TRY(visitor(index));
        index = !hidden && (index == root || enter(index)) ? index + 1 : kept.last(index) + 1;
    }
    return {};
}

template <class Visit>
Status visit(const KeptElement& kept, std::uint32_t root, Visit visitor) {
    return visit(kept, root, visitor, [](std::uint32_t) { return true; });
}

std::uint32_t firstWordChild(const KeptElement& kept, std::uint32_t index, Name name);

// The first `name` among the children of the element's `container` children.
std::uint32_t firstWordGrandchild(const KeptElement& kept, std::uint32_t index, Name container, Name name);

// Whether a `container` child of the element holds a `property` that is on.
bool hasPropertyOn(const KeptElement& kept, std::uint32_t index, Name container, Name property);

bool hasWordDescendant(const KeptElement& kept, std::uint32_t index, Name name);

std::optional<std::string> valOf(const KeptElement& kept, std::uint32_t index);

// The paragraph's text; with `textBoxes`, also the text of the text boxes anchored in it.
std::string paragraphText(const KeptElement& kept, std::uint32_t paragraph, bool textBoxes = true);

// What a drawing says of its pictures: its first "docPr" descendant's
// "descr" and "title".
struct DrawingText {
    bool found = false;
    std::optional<std::string> descr;
    std::optional<std::string> title;
};

// The walk of one kept element into the document, after it has ended.
// `around` describes the drawing around the kept element, when one is.
class KeptElementWalk {
public:
    KeptElementWalk(DocxConverter& converter, const KeptElement& kept, const DrawingText* around = nullptr)
        : converter_(converter), kept_(kept), around_(around) {}

    // An element among the children of a visible one, as a body walk takes each.
    Status walkChild(std::uint32_t element) {
        if (hidesItself(kept_, element)) return {};
        if (kept_.isWord(element, Name::p)) return convertParagraph(element);
        if (kept_.isWord(element, Name::tbl)) return convertTable(element);
        return walkBody(element);
    }

    // Walks an element known to be visible, so each child's own test settles
    // whether it is visible.
    Status walkBody(std::uint32_t element) {
        if (converter_.depth >= kMaxDepth) return fail(kTooLarge);
        ++converter_.depth;
        for (std::uint32_t child = kept_.firstChild(element); child != kNoNode; child = kept_.nextSibling(child))
            DOCX_TRY(walkChild(child));
        --converter_.depth;
        return {};
    }

    Status convertParagraph(std::uint32_t paragraph);  // kept.cpp
    Status convertTable(std::uint32_t table);          // tables.cpp
    Status renderImage(std::uint32_t picture);         // images.cpp

    DocxConverter& converter() { return converter_; }
    const KeptElement& kept() const { return kept_; }

private:
    std::optional<std::string> alternativeText(std::uint32_t picture) const;

    DocxConverter& converter_;
    const KeptElement& kept_;
    const DrawingText* around_;
};

// ---------------------------------------------------------------------------
// The parts' readers

// The main part, read into the converter's document (body.cpp).
Status readBody(DocxConverter& converter, XmlInput& input);

// The image relationships of the main part, into the converter's map (images.cpp).
Status readImageRelationships(DocxConverter& converter, XmlInput& input);

}  // namespace docx
