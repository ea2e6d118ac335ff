// Pictures: the main part's image relationships, and each picture written
// into the HTML as a data URI with its alternative text.

#include "internal.h"

namespace docx {
namespace {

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

}  // namespace

Status readImageRelationships(DocxConverter& converter, XmlInput& input) {
    RelationshipsReader relationships(converter);
    return readXml(input, relationships);
}

std::optional<std::string> KeptElementWalk::alternativeText(std::uint32_t picture) const {
    std::uint32_t drawing = kept_.parent(picture);
    while (drawing != kNoNode && !kept_.isWord(drawing, Name::drawing)) drawing = kept_.parent(drawing);
    std::optional<std::string_view> text;
    if (drawing != kNoNode) {
        if (kept_[drawing].docPr == kNoNode) return std::nullopt;
        const KeptNode& properties = kept_[kept_[drawing].docPr];
        text = kept_.text(properties.first);
        if (!text) text = kept_.text(properties.second);
    } else if (around_ && around_->found) {
        text = around_->descr ? around_->descr : around_->title;
    }
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

Status KeptElementWalk::renderImage(std::uint32_t picture) {
    DocxDocument& document = converter_.document;
    const auto id = kept_.text(kept_[picture].first);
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

}  // namespace docx
