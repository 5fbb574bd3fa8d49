// Pure green (red 0, green 255, blue 0): the colour at the colour table's
// place 0, the colour a transparent pixel becomes, and the colour that marks
// the transparent entry of a sprite file's palette. Every test for it and
// every store of it in the conversion use these bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlent {

constexpr std::uint8_t kPureGreenBlue = 0x00;
constexpr std::uint8_t kPureGreenGreen = 0xFF;
constexpr std::uint8_t kPureGreenRed = 0x00;

// Whether the three bytes at `triple`, in the rows' order (blue, green,
// red), are pure green.
constexpr bool IsPureGreen(const std::uint8_t* triple) {
    return triple[0] == kPureGreenBlue && triple[1] == kPureGreenGreen && triple[2] == kPureGreenRed;
}

constexpr bool IsPureGreen(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return red == kPureGreenRed && green == kPureGreenGreen && blue == kPureGreenBlue;
}

// How many of the `count` triples that stand one after another at
// `triples` are pure green.
inline std::uint64_t CountPureGreen(const std::uint8_t* triples, std::size_t count) {
    std::uint64_t green = 0;
    for (std::size_t i = 0; i < count; ++i, triples += 3) green += static_cast<std::uint32_t>(IsPureGreen(triples));
    return green;
}

}  // namespace vorlent
