// The parts read as XML: libxml2's SAX2 parser with namespaces, no DTD, no
// network and a node limit, between libxml2's callbacks and a sink.

#include "internal.h"

#include <libxml/parserInternals.h>

#include <exception>
#include <new>

namespace docx {

// XmlInput and XmlReader reach into the parser's own input, which libxml2
// does not promise to keep as it is: XmlInput fills the input's buffer
// before the parse and sets the input's `base`, `cur` and `end` to the whole
// of it; XmlReader::discardRead gives pages of that buffer back behind the
// parser (they read as zeros after that), and `characters` stops a parse the
// way the parser's own text limit does (`errNo`, `instate`, `disableSAX`).
// They rely on what libxml2 does in the versions listed here:
//  - a memory parser's input reads its own growable buffer from `base` to
//    `end`, and nothing refills or reallocates it during the parse;
//  - the parser never reads again what lies before the end of the previous
//    start tag: a start tag's names and attribute values point into the input
//    only while it is reported, and what it keeps of them is in its
//    dictionary;
//  - `consumed` plus `cur - base` is the place in the whole text, also after
//    the parser moves what is left of it to the start of its buffer.
// Another version is added here once it has been checked against these (the
// docx tests hold one that fails when discarded input is read again).
constexpr int kVerifiedLibxml2Versions[] = {20914};  // Debian 12's 2.9.14
static_assert(std::ranges::find(kVerifiedLibxml2Versions, LIBXML_VERSION) != std::end(kVerifiedLibxml2Versions),
              "The Word converter's use of libxml2's parser input was not checked against this libxml2 version");

namespace {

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

constexpr std::array<std::string_view, 34> kElementNames{"AlternateContent",
                                                         "Choice",
                                                         "Fallback",
                                                         "Relationship",
                                                         "blip",
                                                         "body",
                                                         "br",
                                                         "cr",
                                                         "del",
                                                         "docPr",
                                                         "drawing",
                                                         "gridBefore",
                                                         "gridCol",
                                                         "gridSpan",
                                                         "moveFrom",
                                                         "numPr",
                                                         "outlineLvl",
                                                         "p",
                                                         "pPr",
                                                         "pStyle",
                                                         "r",
                                                         "rPr",
                                                         "t",
                                                         "tab",
                                                         "tabs",
                                                         "tbl",
                                                         "tblGrid",
                                                         "tblHeader",
                                                         "tc",
                                                         "tcPr",
                                                         "tr",
                                                         "trPr",
                                                         "txbxContent",
                                                         "vanish"};

constexpr std::array<std::string_view, 10> kAttributeNames{"ContentType", "Id",    "PartName", "Target", "TargetMode",
                                                           "Type",        "descr", "embed",    "title",  "val"};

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

}  // namespace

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

std::optional<std::string> Attributes::value(Attr name) const {
    for (int i = 0; i < count_; ++i) {
        const xmlChar** attribute = raw_ + 5 * i;  // local name, prefix, URI, value, end of value
        // A prefix bound to no namespace keeps its qualified name, which is none of ours.
        if (attribute[1] && !attribute[2]) continue;
        if (names_.find(attribute[0]) == static_cast<std::uint8_t>(name))
            return attributeText(attribute[3], attribute[4]);
    }
    return std::nullopt;
}

bool isOn(const std::optional<std::string>& value) {
    return !value || (*value != "0" && *value != "false" && *value != "off");
}

void ContextFreer::operator()(xmlParserCtxtPtr context) const {
    xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
}

void XmlInput::append(std::string_view piece) {
    if (failed_) return;
    if (!context_) {
        initialiseXml();
        context_.reset(xmlCreateMemoryParserCtxt(piece.data(), static_cast<int>(piece.size())));
        failed_ = !context_;
    } else {
        failed_ = xmlParserInputBufferPush(context_->input->buf, static_cast<int>(piece.size()), piece.data()) < 0;
    }
}

std::string_view XmlInput::text() const {
    if (failed_ || !context_) return {};
    const xmlBufPtr buffer = context_->input->buf->buffer;
    return {reinterpret_cast<const char*>(xmlBufContent(buffer)), xmlBufUse(buffer)};
}

ContextPtr XmlInput::take() {
    if (failed_) return nullptr;
    if (context_) {
        xmlParserInputPtr input = context_->input;
        input->base = input->cur = xmlBufContent(input->buf->buffer);
        input->end = xmlBufEnd(input->buf->buffer);
    }
    return std::move(context_);
}

namespace {

// One parse: the node limit, the text node limit and the names, between
// libxml2's callbacks and a sink.
class XmlReader {
public:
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

    // The parser's copy of the text is given back behind it as it goes, up to
    // the end of the previous start tag (see the versions above). Places are
    // counted from the start of the text, as the parser counts them, since it
    // may move what is left of it to the start of its buffer.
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

}  // namespace

Status readXml(XmlInput& input, XmlSink& sink) { return XmlReader::read(input, sink); }

}  // namespace docx
