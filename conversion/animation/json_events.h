// A JSON text as the flat list of what it holds, in its order, each part
// with the line it stands on, so that a description's readers can say
// where a value is wrong. nlohmann-json checks the syntax and decodes
// strings and numbers; it tells no positions of values, so a small scanner
// walks the same text token by token beside it: the n-th event is the n-th
// token. The list is flat and walked without recursion, so no nesting,
// however deep, runs out of stack; it takes about 16 bytes a token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlent {

enum class JsonToken : std::uint8_t {
    kObjectStart,
    kObjectEnd,
    kArrayStart,
    kArrayEnd,
    kKey,
    kString,
    kUnsigned,  // an integer from 0 to 2^64 - 1
    kSigned,    // a negative integer, down to -2^63
    kFloat,     // a number with a fraction or an exponent
    kTrue,
    kFalse,
    kNull,
};

struct JsonEvent {
    JsonToken token = JsonToken::kNull;
    std::uint32_t line = 1;
    // kUnsigned: the number; kSigned: the number's bits; kKey, kString,
    // kFloat: the index of its text (decoded, or the number as written).
    std::uint64_t value = 0;
};

struct JsonMember {
    const std::string* key = nullptr;
    int line = 0;
    std::size_t value = 0;  // where the member's value begins
};

class JsonEvents {
public:
    // Raises EDescriptionError, with the line, for a text that is not
    // JSON (RFC 8259, an optional UTF-8 byte order mark before it).
    explicit JsonEvents(const std::string& text);

    const JsonEvent& At(std::size_t at) const { return events_[at]; }
    // Counted from 1; the largest int for a line beyond it.
    int Line(std::size_t at) const;
    // The decoded key or string, or a floating number as written.
    const std::string& Text(std::size_t at) const { return texts_[events_[at].value]; }
    bool IsInteger(std::size_t at) const;
    // The position after the value that begins at `at`.
    std::size_t After(std::size_t at) const;
    // The members of the object that begins at `object`, in the text's order.
    std::vector<JsonMember> Members(std::size_t object) const;

private:
    std::vector<JsonEvent> events_;
    std::vector<std::string> texts_;
};

}  // namespace vorlent
