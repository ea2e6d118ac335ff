// Kept elements: a paragraph, table, run, drawing or alternate content held
// whole until it ends; what is visible in it; paragraphs walked into blocks
// and HTML.

#include "internal.h"

namespace docx {

// Gathers one XML element as a flat list of nodes, then turns its visible paragraphs into text,
// blocks and HTML. Parse events fill the list through start(), characters() and end(); the
// visibility tests and child searches read it once the outermost element has ended.
// convertParagraph() passes a paragraph's visible nodes to a ParagraphWriter, which writes HTML at
// once and holds plain text back until a block can be cut. Nodes refer to kept text by offset, so
// both are dropped together.
void KeptElement::clear() {
    nodes_.clear();
    open_.clear();
    texts_.clear();
    drawings_.clear();
}

void KeptElement::start(const XmlElement& element) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    const std::uint32_t up = open_.empty() ? kNoNode : open_.back().index;
    // A child element closes the parent's leading text: a `t` holding "ab", an element and "cd"
    // keeps only "ab".
    if (up != kNoNode) open_.back().firstChild = FirstChild::Ended;
    // The reference lasts only until the next node is added, as the list may move when it grows;
    // keepAttributes() adds text but no nodes.
    KeptNode& node = nodes_.emplace_back(
        KeptNode{.parent = up, .last = index, .name = element.name, .word = element.word, .first = {}, .second = {}});
    keepAttributes(node, element);
    if (up != kNoNode && node.name == Name::Choice && nodes_[up].firstChoice == kNoNode) nodes_[up].firstChoice = index;
    // A run is hidden by a vanish inside its rPr, so the flag goes two levels up. A vanish
    // switched off has no flag and leaves the run visible.
    if (node.word && node.name == Name::vanish && node.flag && up != kNoNode && isWord(up, Name::rPr)) {
        const std::uint32_t run = parent(up);
        if (run != kNoNode && isWord(run, Name::r)) nodes_[run].flag = true;
    }
    if (node.word && node.name == Name::drawing) drawings_.push_back(index);
    if (node.name == Name::docPr) {
        // One docPr serves all open drawings still waiting for one. Emptying the list keeps a
        // later docPr from replacing it.
        for (const std::uint32_t drawing : drawings_) nodes_[drawing].docPr = index;
        drawings_.clear();
    }
    open_.push_back({index, FirstChild::None});
}

void KeptElement::end() {
    const std::uint32_t index = open_.back().index;
    open_.pop_back();
    // All descendants are stored by now, so the newest node is the last of them: if element 4 ends
    // when nodes 0 to 6 exist, its last is 6.
    nodes_[index].last = static_cast<std::uint32_t>(nodes_.size() - 1);
    // A drawing that ends without a docPr must leave the list, or a later docPr outside it would
    // be attached to it. Drawings nest, so only the newest can be the one ending.
    if (!drawings_.empty() && drawings_.back() == index) drawings_.pop_back();
}

// Only a `t` element's first child matters, when that child is text.
void KeptElement::characters(std::string_view text) {
    Open& open = open_.back();
    if (open.firstChild == FirstChild::Ended || !isWord(open.index, Name::t)) return;
    Span& span = nodes_[open.index].first;
    // Text may arrive in several pieces. The first fixes the offset and later ones only lengthen
    // the span, which works because nothing else is added to texts_ before a child ends the text.
    if (open.firstChild == FirstChild::None) {
        open.firstChild = FirstChild::Text;
        span = {static_cast<std::uint32_t>(texts_.size()), 0, true};
    }
    texts_.append(text);
    span.length += static_cast<std::uint32_t>(text.size());
}

// A missing attribute gives a span that is not present, while an empty one gives a present span of
// length 0, so readers can tell them apart.
Span KeptElement::keep(const std::optional<std::string>& value) {
    if (!value) return {};
    const Span span{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(value->size()), true};
    texts_ += *value;
    return span;
}

void KeptElement::keepAttributes(KeptNode& node, const XmlElement& element) {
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

// ---------------------------------------------------------------------------
// Visibility

bool hidesItself(const KeptElement& kept, std::uint32_t index) {
    const KeptNode& node = kept[index];
    switch (node.name) {
    case Name::Fallback:
        return node.parent != kNoNode && kept.is(node.parent, Name::AlternateContent) &&
               kept[node.parent].firstChoice != kNoNode;
    case Name::Choice: return node.parent != kNoNode && kept[node.parent].firstChoice != index;
    case Name::del:
    case Name::moveFrom: return node.word;
    case Name::r: return node.word && node.flag;
    default: return false;
    }
}

namespace {

// The element and its ancestors in the kept element (whose surroundings are visible).
bool isVisible(const KeptElement& kept, std::uint32_t index) {
    for (; index != kNoNode; index = kept.parent(index))
        if (hidesItself(kept, index)) return false;
    return true;
}

std::string_view textOf(const KeptElement& kept, std::uint32_t index) {
    return kept.text(kept[index].first).value_or("");
}

// A tab inside `tabs` defines a stop position and is not a tab character in the text.
bool isTabStop(const KeptElement& kept, std::uint32_t tab) {
    const std::uint32_t up = kept.parent(tab);
    return up != kNoNode && kept.isWord(up, Name::tabs);
}

bool isTextBox(const KeptElement& kept, std::uint32_t index) { return kept.isWord(index, Name::txbxContent); }

}  // namespace

// Accepts kNoNode so that lookups can be chained: without a pPr, the search for its pStyle simply
// finds nothing.
std::uint32_t firstWordChild(const KeptElement& kept, std::uint32_t index, Name name) {
    if (index == kNoNode) return kNoNode;
    for (std::uint32_t child = kept.firstChild(index); child != kNoNode; child = kept.nextSibling(child))
        if (kept.isWord(child, name)) return child;
    return kNoNode;
}

// A container without the name does not end the search; the next one is tried. The index must be a
// real node.
std::uint32_t firstWordGrandchild(const KeptElement& kept, std::uint32_t index, Name container, Name name) {
    for (std::uint32_t child = kept.firstChild(index); child != kNoNode; child = kept.nextSibling(child))
        if (kept.isWord(child, container))
            if (const std::uint32_t found = firstWordChild(kept, child, name); found != kNoNode) return found;
    return kNoNode;
}

// Among properties, only vanish and tblHeader get their flag from keepAttributes(); any other
// would read as off.
bool hasPropertyOn(const KeptElement& kept, std::uint32_t index, Name container, Name property) {
    for (std::uint32_t child = kept.firstChild(index); child != kNoNode; child = kept.nextSibling(child)) {
        if (!kept.isWord(child, container)) continue;
        for (std::uint32_t element = kept.firstChild(child); element != kNoNode; element = kept.nextSibling(element))
            if (kept.isWord(element, property) && kept[element].flag) return true;
    }
    return false;
}

// Scans the stored range, so it finds matches at any depth, hidden ones included.
bool hasWordDescendant(const KeptElement& kept, std::uint32_t index, Name name) {
    for (std::uint32_t node = index + 1; node <= kept.last(index); ++node)
        if (kept.isWord(node, name)) return true;
    return false;
}

std::optional<std::string> valOf(const KeptElement& kept, std::uint32_t index) {
    if (index == kNoNode) return std::nullopt;
    const auto value = kept.text(kept[index].first);
    if (!value) return std::nullopt;
    return std::string(*value);
}

// ---------------------------------------------------------------------------
// Paragraphs

std::string paragraphText(const KeptElement& kept, std::uint32_t paragraph, bool textBoxes) {
    std::string text;
    if (!isVisible(kept, paragraph)) return text;
    (void)visit(
        kept, paragraph,
        [&](std::uint32_t node) -> Status {
            if (kept.isWord(node, Name::t))
                text += textOf(kept, node);
            else if (kept.isWord(node, Name::tab) && !isTabStop(kept, node))
                text += '\t';
            else if (kept.isWord(node, Name::br) || kept.isWord(node, Name::cr))
                text += '\n';
            return {};
        },
        [&](std::uint32_t node) { return textBoxes || !isTextBox(kept, node); });
    return text;
}

namespace {

std::optional<unsigned> headingLevel(const KeptElement& kept, std::uint32_t properties, std::string_view style) {
    // Outline levels count from 0 and take precedence over the style: 0 gives heading 1 and 5
    // gives heading 6. A higher or unreadable level falls through to the style name.
    if (const std::uint32_t outline = firstWordChild(kept, properties, Name::outlineLvl); outline != kNoNode) {
        const auto level = parseSmallNumber(valOf(kept, outline).value_or(""));
        if (level && *level <= 5) return *level + 1;
    }
    // The style must be "heading" directly followed by a number: "heading2" gives 2, while
    // "heading10" and "heading 2" give none.
    if (style.size() >= 8 && style.starts_with("heading")) {
        const auto level = parseSmallNumber(style.substr(7));
        if (level && *level >= 1 && *level <= 6) return *level;
    }
    return std::nullopt;
}

// One paragraph can yield several blocks, since images and text boxes cut its text. Call begin(),
// then visit() for each node in order, then end().
class ParagraphWriter {
public:
    ParagraphWriter(KeptElementWalk& walk, std::optional<unsigned> level, bool listItem)
        : walk_(walk), kept_(walk.kept()), level_(level), listItem_(listItem) {}

    Status begin() {
        DOCX_TRY(appendHtml(document(), tagged("<", ">")));
        if (listItem_) DOCX_TRY(appendHtml(document(), "\u2022 "));
        return {};
    }

    Status visit(std::uint32_t node) {
        if (kept_.isWord(node, Name::t)) return addText(textOf(kept_, node));
        if (kept_.isWord(node, Name::tab) && !isTabStop(kept_, node)) return addText(" ");
        if (kept_.isWord(node, Name::br) || kept_.isWord(node, Name::cr)) return addText("\n", "<br>");
        // Cutting first keeps blocks in reading order: "Hi", an image and "there" become a text,
        // an image and a text block, while the HTML stays within one element.
        if (kept_.is(node, Name::blip)) {
            // White space alone is carried on to the text after the image.
            if (pendingVisible_) cutBlock();
            return walk_.renderImage(node);
        }
        if (isTextBox(kept_, node)) {
            // A text box's paragraphs stand on their own between the two parts of this one.
            DOCX_TRY(end());
            DOCX_TRY(walk_.walkBody(node));
            // The tag is reopened without begin(), so a list item's bullet is not repeated after
            // the text box.
            return appendHtml(document(), tagged("<", ">"));
        }
        return {};
    }

    Status end() {
        // A paragraph of white space alone adds no block, but its HTML element is still closed.
        if (pendingVisible_) cutBlock();
        return appendHtml(document(), tagged("</", ">\n"));
    }

private:
    DocxDocument& document() { return walk_.converter().document; }

    // The element's tag between `before` and `after`.
    std::string tagged(std::string_view before, std::string_view after) const {
        std::string text(before);
        if (level_)
            text.append({'h', static_cast<char>('0' + *level_)});
        else
            text += 'p';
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

    KeptElementWalk& walk_;
    const KeptElement& kept_;
    std::optional<unsigned> level_;
    bool listItem_;
    std::string pending_;
    bool pendingVisible_ = false;  // whether pending_ holds a character other than white space
};

}  // namespace

Status KeptElementWalk::convertParagraph(std::uint32_t paragraph) {
    // Text boxes count as the paragraphs they become.
    converter_.document.textCharacters += scalarCount(paragraphText(kept_, paragraph, false));
    // Without a pPr the later lookups find nothing, which leaves an empty style, no heading level
    // and no list item.
    const std::uint32_t properties = firstWordChild(kept_, paragraph, Name::pPr);
    const std::string style = lowerAscii(valOf(kept_, firstWordChild(kept_, properties, Name::pStyle)).value_or(""));
    ParagraphWriter writer(*this, headingLevel(kept_, properties, style),
                           firstWordChild(kept_, properties, Name::numPr) != kNoNode);
    DOCX_TRY(writer.begin());
    // The writer handles a text box node by walking its contents itself, so the visit must not
    // enter it, or the text would be written twice.
    DOCX_TRY(visit(
        kept_, paragraph, [&](std::uint32_t node) { return writer.visit(node); },
        [&](std::uint32_t node) { return !isTextBox(kept_, node); }));
    return writer.end();
}

}  // namespace docx
