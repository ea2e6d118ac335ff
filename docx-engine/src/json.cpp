// The JSON writer: compact, members written in the order the caller gives
// them.

#include "internal.h"

#include <charconv>

namespace docx {

// Writes compact JSON text to an output and decides about commas in one place. Keys, values and
// opening brackets first pass through separate(), which reads the state they share: the first_
// stack, with one flag per open container, and afterKey_, set by key(). Inside an object,
// key("a"), number(1), key("b"), number(2) give "a":1,"b":2. The caller pairs each opening with
// its close and follows each key with one value.
template <class Out>
void JsonWriter<Out>::key(std::string_view name) {
    separate();
    writeString(name);
    out_ += ':';
    afterKey_ = true;
}

template <class Out>
void JsonWriter<Out>::string(std::string_view text) {
    separate();
    writeString(text);
}

template <class Out>
void JsonWriter<Out>::optionalString(const std::optional<std::string>& text) {
    if (text) {
        string(*text);
    } else {
        separate();
        out_ += "null";
    }
}

template <class Out>
void JsonWriter<Out>::number(std::uint64_t value) {
    separate();
    // The largest 64-bit value has 20 digits, so the buffer holds any value and the conversion
    // cannot run out of room.
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out_ += std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
}

template <class Out>
void JsonWriter<Out>::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

template <class Out>
void JsonWriter<Out>::stringArray(const Row& texts) {
    beginArray();
    for (const auto& text : texts) string(text);
    endArray();
}

// The text goes in without escaping, so it must already be one complete JSON value; moveTo()
// leaves `value` empty.
template <class Out>
void JsonWriter<Out>::raw(ChunkedText& value) requires std::same_as<Out, MallocText> {
    separate();
    value.moveTo(out_);
}

template <class Out>
void JsonWriter<Out>::stringMember(std::string_view name, std::string_view text) {
    key(name);
    string(text);
}

template <class Out>
void JsonWriter<Out>::numberMember(std::string_view name, std::uint64_t value) {
    key(name);
    number(value);
}

template <class Out>
void JsonWriter<Out>::nullableMember(std::string_view name, const std::optional<std::string>& text) {
    key(name);
    optionalString(text);
}

template <class Out>
void JsonWriter<Out>::stringsMember(std::string_view name, const Row& texts) {
    key(name);
    stringArray(texts);
}

template <class Out>
void JsonWriter<Out>::rowsMember(std::string_view name, std::span<const Row> rows) {
    key(name);
    beginArray();
    for (const auto& row : rows) stringArray(row);
    endArray();
}

template <class Out>
void JsonWriter<Out>::rawMember(std::string_view name, ChunkedText& value) requires std::same_as<Out, MallocText> {
    key(name);
    raw(value);
}

// separate() runs before the push, so a comma belongs to the parent container and the new one
// starts with its own true flag.
template <class Out>
void JsonWriter<Out>::open(char bracket) {
    separate();
    out_ += bracket;
    first_.push_back(true);
}

template <class Out>
void JsonWriter<Out>::close(char bracket) {
    out_ += bracket;
    first_.pop_back();
}

template <class Out>
void JsonWriter<Out>::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // A value outside any container takes no comma and has no flag to update.
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
}

template <class Out>
void JsonWriter<Out>::writeString(std::string_view text) {
    out_ += '"';
    appendJsonEscaped(out_, text);
    out_ += '"';
}

// The member templates are defined in this source file, so an output type used elsewhere needs its
// instantiation here. The ChunkedText writer gets no raw() or rawMember(), as their constraint
// excludes it.
template class JsonWriter<MallocText>;
template class JsonWriter<ChunkedText>;

}  // namespace docx
