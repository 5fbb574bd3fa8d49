// How the readers of descriptions and sprite sheets take values out of the
// JSON: each helper answers a value that is not what it must be with a
// mistake at the value's line, saying what it must be, so that both readers
// say it in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "conversion/animation/json_events.h"

namespace vorlent {

// The largest x or y a rectangle of a picture reaches, its right or bottom
// edge included: positions are 32 bits wide.
constexpr std::int64_t kLargestPosition = 4294967295;

// A key or a name as a message quotes it: between quotation marks, control
// characters as '?', cut after 60 bytes at a character's start.
std::string Quoted(const std::string& text);

// What a value must be, for the message that says it is not.
enum class JsonKind { kObject, kArray, kString, kInteger, kBoolean };

// Raises "<key> muss eine Liste sein" (with the kind) unless the value at
// `at` is of that kind; `key` is the member's key, unquoted.
void ExpectKind(const JsonEvents& json, std::size_t at, JsonKind kind, const std::string& key);

// The integer at `at`, which must lie from `least` to `most`.
std::int64_t IntegerWithin(const JsonEvents& json, std::size_t at, std::int64_t least, std::int64_t most,
                           const std::string& key);

// A picture's name: a string that is not empty and holds no NUL character.
std::string PictureName(const JsonEvents& json, std::size_t at, const std::string& key);

// What a frame number too large is, for its cause: "is beyond the 10 frames".
std::string FramesCounted(std::size_t frames);

// A frame number, from 0 to below `frames`: a cycle's entry, a tag's end.
std::uint16_t FrameNumber(const JsonEvents& json, std::size_t at, std::size_t frames);

// The members of one object that a reader knows, by key. A known key that
// stands twice is a mistake; an unknown one is a mistake where `strict`
// (a description, where it is a typo) and left alone where not (a sprite
// sheet, where editors add their own).
class KnownMembers {
public:
    KnownMembers(const JsonEvents& json, std::size_t object, std::initializer_list<const char*> known, bool strict);

    // Where the value of `key` begins, if the object has it.
    std::optional<std::size_t> Find(const std::string& key) const;
    // The same, for a key the object must have: a mistake at the object's
    // line when it lacks it.
    std::size_t Require(const std::string& key) const;

private:
    const JsonEvents& json_;
    std::size_t object_;
    std::vector<JsonMember> found_;
};

}  // namespace vorlent
