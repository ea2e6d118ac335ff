// The main part: the body's containers are followed as they come, and each
// element kept whole below them is converted when it ends, then dropped.

#include "internal.h"

namespace docx {
namespace {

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
            kept_.end();
            if (kept_.complete()) endKept();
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
        if (status_ && !skipped_ && keeping_) kept_.characters(text);
    }

    void otherNode() override {
        if (status_ && !skipped_ && keeping_) kept_.otherNode();
    }

    // After the part was read whole.
    Status finish() {
        if (!status_) return status_;
        if (!bodyFound_) return fail(kInvalidDocument);
        if (keptBody_ && !bodyHidden_)
            return KeptElementWalk(converter_, kept_, aroundFrame_ ? &around_ : nullptr).walkBody(0);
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
        if (keeping_) return kept_.start(element);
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
        case Visibility::Undecided: keptBody_ = true; keep(element);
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
        kept_.start(element);
    }

    void endKept() {
        keeping_ = false;
        if (!keptBody_) {
            status_ = KeptElementWalk(converter_, kept_).walkChild(0);
            kept_.clear();
            return;
        }
        // Walked once its surroundings are known.
        for (std::uint32_t node = 0; node <= kept_.last(0); ++node) {
            if (!kept_.is(node, Name::docPr)) continue;
            describeOpenDrawings({true, valueOf(kept_[node].first), valueOf(kept_[node].second)});
            break;
        }
    }

    std::optional<std::string> valueOf(const Span& span) const {
        const auto text = kept_.text(span);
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
    KeptElement kept_;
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

}  // namespace

Status readBody(DocxConverter& converter, XmlInput& input) {
    BodyReader body(converter);
    DOCX_TRY(readXml(input, body));
    return body.finish();
}

}  // namespace docx
