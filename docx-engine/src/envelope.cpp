// The envelope: the document as it holds it, written as the walk goes; the
// package's parts read into it; the envelope finished, and the C interface.

#include "internal.h"

#include "docx_engine.h"

#include <cstdlib>

namespace docx {

// ---------------------------------------------------------------------------
// The document

namespace {

// Whether one of eight bytes needs an HTML or a JSON escape.
bool mayNeedTextEscape(std::uint64_t bytes) {
    return mayNeedJsonEscape(bytes) || hasByte(bytes, '&') || hasByte(bytes, '<') || hasByte(bytes, '>');
}

}  // namespace

Status HtmlText::appendText(std::string_view text) {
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

void HtmlText::appendBase64(std::string_view data) {
    std::array<char, 4096> encoded;
    for (std::size_t at = 0; at < data.size(); at += 3072) {
        const std::string_view piece = data.substr(at, 3072);
        encodeBase64(encoded.data(), piece);
        json_ += std::string_view(encoded.data(), base64Length(piece.size()));
    }
    size_ += base64Length(data.size());
}

DocxDocument::DocxDocument() {
    envelope.beginObject();
    envelope.key("document");
    envelope.beginObject();
    envelope.key("blocks");
    envelope.beginArray();
    tableParts.beginArray();
}

void addWarning(DocxDocument& document, std::string_view code) {
    if (std::find(document.warnings.begin(), document.warnings.end(), code) == document.warnings.end())
        document.warnings.push_back(code);
}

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

namespace {

// ---------------------------------------------------------------------------
// Package loading

// Reads a part with `read` once it is inflated into the parser's input.
template <class Read>
Status readPart(DocxConverter& converter, std::string_view name, Read read) {
    XmlInput input;
    DOCX_TRY(converter.archive.read(name, [&](std::string_view piece) { input.append(piece); }));
    return read(input);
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

bool hasLegacySignature(std::span<const std::uint8_t> input) {
    static constexpr std::array<std::uint8_t, 4> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0};
    return input.size() >= kCompoundFile.size() &&
           std::equal(kCompoundFile.begin(), kCompoundFile.end(), input.begin());
}

Result<DocxDocument> load(std::span<const std::uint8_t> input) {
    if (hasLegacySignature(input)) return fail(kLegacyWord);
    auto package = Package::open(input);
    if (!package) return fail(package.error());
    if (package->entryCount() > kMaxEntries) return fail(kTooLarge);
    DocxConverter converter(std::move(*package));
    DOCX_TRY(converter.archive.examineEntries());
    ContentTypesReader types;
    DOCX_TRY(readPart(converter, kContentTypesPart, [&](XmlInput& part) { return readXml(part, types); }));
    if (!types.found) return fail(kInvalidDocument);
    if (converter.archive.contains(kRelationshipsPart))
        DOCX_TRY(readPart(converter, kRelationshipsPart,
                          [&](XmlInput& part) { return readImageRelationships(converter, part); }));
    DOCX_TRY(readPart(converter, kMainPart, [&](XmlInput& part) {
        // Room for the envelope of a document without pictures, so that it
        // rarely grows by copying; untouched reserved pages take no memory.
        converter.document.envelope.out().reserve(2 * part.text().size());
        return readBody(converter, part);
    }));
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
