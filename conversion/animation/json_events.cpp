/*
 * Parses a JSON text into a flat list of events and answers questions about it by position.
 * nlohmann's SAX parser calls the Recorder token by token, and for each event it adds, the
 * Recorder takes one line from TokenLines, which scans the same text; one call more or less would
 * shift the lines of all later events. After and Members do no bounds checks: they rely on the
 * balanced brackets of a text that parsed.
 */
#include "conversion/animation/json_events.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "conversion/animation/description_error.h"

namespace vorlent {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool IsLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// Walks the text as nlohmann's lexer does, one token a call, to tell the
// line each token begins on. It never judges the syntax: the parser has
// passed every token it is asked about.
class TokenLines {
public:
    explicit TokenLines(const std::string& text) : text_(text) {
        // compare takes no more bytes than the text has, so a text shorter than the mark is simply
        // unequal.
        if (text_.compare(0, 3, kByteOrderMark) == 0) at_ = 3;
    }

    // The line of the next token, which it then steps over.
    std::uint32_t Next() {
        while (at_ < text_.size() && IsSeparator(text_[at_])) Step();
        const std::uint32_t line = line_;
        if (at_ >= text_.size()) return line;
        const char first = text_[at_];
        // This step alone passes a bracket or brace; the other tokens go on below.
        Step();
        if (first == '"') {
            while (at_ < text_.size() && text_[at_] != '"') {
                // An escaped character, whichever, does not end the string.
                if (text_[at_] == '\\') Step();
                Step();
            }
            Step();
        } else if (IsNumberByte(first)) {
            while (at_ < text_.size() && IsNumberByte(text_[at_])) Step();
        } else if (IsLetter(first)) {
            while (at_ < text_.size() && IsLetter(text_[at_])) Step();
        }
        return line;
    }

private:
    // Commas and colons are passed like white space because the parser reports no event for them.
    static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':'; }

    void Step() {
        if (at_ >= text_.size()) return;
        if (text_[at_] == '\n' && line_ < UINT32_MAX) ++line_;
        ++at_;
    }

    const std::string& text_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
};

int AsLine(std::uint64_t line) {
    return line > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(line);
}

// The line of the byte a syntax error was found at (`position` bytes read,
// the last of them the one that broke it).
int LineOfPosition(const std::string& text, std::size_t position) {
    // At the end of the input the parser may have counted one read more than the text has bytes.
    std::size_t end = std::min(position, text.size());
    if (end > 0) --end;
    std::uint64_t line = 1;
    // The breaking byte is left out of the count. In "[1,\n" followed by "x", the position is 5,
    // the loop sees offsets 0 to 3 with one newline, and the line is 2.
    for (std::size_t i = 0; i < end; ++i) line += text[i] == '\n';
    return AsLine(line);
}

// nlohmann's message without its tag and its position (the line is told
// apart), in printable ASCII and short: it may quote the broken bytes.
std::string SyntaxDetail(const std::string& what) {
    std::string detail = what;
    const std::size_t tag = detail.find("] ");
    if (tag != std::string::npos) detail.erase(0, tag + 2);
    const std::size_t column = detail.find(", column ");
    const std::size_t colon = column == std::string::npos ? column : detail.find(": ", column);
    if (colon != std::string::npos) detail.erase(0, colon + 2);
    constexpr std::size_t kLongest = 160;
    if (detail.size() > kLongest) detail = detail.substr(0, kLongest) + "...";
    for (char& c : detail) {
        // A byte from 0x80 up is below ' ' where char is signed and above '~' where it is not, so
        // the two tests catch it either way.
        if (c < ' ' || c > '~') c = '?';
    }
    return detail;
}

class Recorder : public nlohmann::json::json_sax_t {
public:
    Recorder(const std::string& text, std::vector<JsonEvent>& events, std::vector<std::string>& texts)
        : lines_(text), events_(events), texts_(texts) {}

    bool null() override { return Add(JsonToken::kNull); }
    bool boolean(bool value) override { return Add(value ? JsonToken::kTrue : JsonToken::kFalse); }
    bool number_integer(number_integer_t value) override {
        // A number written with a minus sign arrives here, -0 included, which becomes the unsigned
        // 0. The cast of a negative one keeps its bits: casting back gives the same number.
        return value >= 0 ? Add(JsonToken::kUnsigned, static_cast<std::uint64_t>(value))
                          : Add(JsonToken::kSigned, static_cast<std::uint64_t>(value));
    }
    bool number_unsigned(number_unsigned_t value) override { return Add(JsonToken::kUnsigned, value); }
    bool number_float(number_float_t, const string_t& written) override { return AddText(JsonToken::kFloat, written); }
    bool string(string_t& value) override { return AddText(JsonToken::kString, value); }
    // Only binary formats have these; JSON text never does.
    bool binary(binary_t&) override { return Add(JsonToken::kNull); }
    bool start_object(std::size_t) override { return Add(JsonToken::kObjectStart); }
    bool key(string_t& value) override { return AddText(JsonToken::kKey, value); }
    bool end_object() override { return Add(JsonToken::kObjectEnd); }
    bool start_array(std::size_t) override { return Add(JsonToken::kArrayStart); }
    bool end_array() override { return Add(JsonToken::kArrayEnd); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        errorPosition_ = position;
        errorWhat_ = error.what();
        return false;
    }

    std::size_t ErrorPosition() const { return errorPosition_; }
    const std::string& ErrorWhat() const { return errorWhat_; }

private:
    bool Add(JsonToken token, std::uint64_t value = 0) {
        events_.push_back({token, lines_.Next(), value});
        return true;
    }
    bool AddText(JsonToken token, const std::string& text) {
        texts_.push_back(text);
        return Add(token, texts_.size() - 1);
    }

    TokenLines lines_;
    std::vector<JsonEvent>& events_;
    std::vector<std::string>& texts_;
    std::size_t errorPosition_ = 0;
    std::string errorWhat_;
};

}  // namespace

JsonEvents::JsonEvents(const std::string& text) {
    Recorder recorder(text, events_, texts_);
    // sax_parse by default also refuses text after the first value, so the list holds exactly one
    // complete value.
    if (!nlohmann::json::sax_parse(text, &recorder)) {
        RaiseMistake(LineOfPosition(text, recorder.ErrorPosition()), "kein gültiges JSON",
                     "not valid JSON: " + SyntaxDetail(recorder.ErrorWhat()));
    }
}

int JsonEvents::Line(std::size_t at) const {
    return AsLine(events_[at].line);
}

bool JsonEvents::IsInteger(std::size_t at) const {
    return events_[at].token == JsonToken::kUnsigned || events_[at].token == JsonToken::kSigned;
}

// `at` must be the first event of a value; at a closing bracket the depth would wrap below 0. A
// number or string leaves the depth at 0 and ends the loop after one event. For [1,[2]] the depth
// runs 1, 1, 2, 2, 1, 0, and the result is `at` + 6.
std::size_t JsonEvents::After(std::size_t at) const {
    std::size_t depth = 0;
    do {
        const JsonToken token = events_[at].token;
        if (token == JsonToken::kObjectStart || token == JsonToken::kArrayStart) ++depth;
        if (token == JsonToken::kObjectEnd || token == JsonToken::kArrayEnd) --depth;
        ++at;
    } while (depth > 0);
    return at;
}

std::vector<JsonMember> JsonEvents::Members(std::size_t object) const {
    std::vector<JsonMember> members;
    std::size_t at = object + 1;
    // Keys and values alternate, and After skips nested objects whole, so the first event here
    // that is not a key is this object's end. An empty object gives an empty list.
    while (events_[at].token == JsonToken::kKey) {
        members.push_back({&Text(at), Line(at), at + 1});
        at = After(at + 1);
    }
    return members;
}

}  // namespace vorlent
