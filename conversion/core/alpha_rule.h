// What becomes of a pixel of a picture with alpha, since a sprite knows
// only two kinds of pixel: transparent (place 0, pure green) and opaque.
// By default alpha 0 is transparent and every other pixel keeps its full
// colour; the user may move the line between the two (the threshold) and
// have the pixels that are neither transparent nor opaque blended over a
// colour of their choice (the matte), as a picture is flattened onto a
// background. Every reader of pixels with alpha decides them here, as it
// hands out its rows, so that everything after the readers (the one loop,
// the colour reduction, animations) sees only the decided pixels.
#pragma once

#include <cstdint>

#include "conversion/core/pure_green.h"

namespace vorlent {

// The threshold that keeps every pixel of alpha 1 or more: only alpha 0 is
// transparent.
constexpr std::uint8_t kPlainAlphaThreshold = 1;

struct AlphaRule {
    // Pixels of alpha below it become transparent; 1 to 255.
    std::uint8_t threshold = kPlainAlphaThreshold;
    // Whether the other pixels that are not opaque are blended over the
    // matte colour; else they keep their full colour.
    bool blend = false;
    std::uint8_t matteRed = 0;
    std::uint8_t matteGreen = 0;
    std::uint8_t matteBlue = 0;

    bool MakesTransparent(std::uint8_t alpha) const { return alpha < threshold; }
};

// `colour` of `alpha` over `matte`, rounded to the nearest: (c * a + m *
// (255 - a)) / 255, as a picture is flattened onto a background. The sum is
// never an odd multiple of 127.5, so adding 127 rounds exactly.
constexpr std::uint8_t BlendOverMatte(std::uint8_t colour, std::uint8_t matte, std::uint8_t alpha) {
    const std::uint32_t sum = std::uint32_t{colour} * alpha + std::uint32_t{matte} * (255u - alpha);
    return static_cast<std::uint8_t>((sum + 127u) / 255u);
}

// Stores the pixel into the three bytes at `triple` (blue, green, red) as
// `rule` decides it: pure green, the table's first colour, when its alpha is
// below the threshold; otherwise its colour, blended over the matte if the
// rule says so (an opaque pixel blends to its own colour). A pixel that
// comes out pure green is opaque pure green, as one of the picture's own.
// Returns 1 for a pixel whose alpha is neither 0 nor full, for the caller
// to count (in a local counter: one that a store through `triple` might
// change would be reloaded at every pixel). Without branches on the alpha,
// which changes from pixel to pixel and would be mispredicted; the rule's
// own branch goes the same way for every pixel.
inline std::uint32_t StoreDecided(std::uint8_t* triple, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                                  std::uint8_t alpha, const AlphaRule& rule) {
    if (rule.blend) {
        blue = BlendOverMatte(blue, rule.matteBlue, alpha);
        green = BlendOverMatte(green, rule.matteGreen, alpha);
        red = BlendOverMatte(red, rule.matteRed, alpha);
    }
    const bool transparent = alpha < rule.threshold;
    triple[0] = transparent ? kPureGreenBlue : blue;
    triple[1] = transparent ? kPureGreenGreen : green;
    triple[2] = transparent ? kPureGreenRed : red;
    return static_cast<std::uint32_t>(alpha != 0) & static_cast<std::uint32_t>(alpha != 0xFF);
}

}  // namespace vorlent
