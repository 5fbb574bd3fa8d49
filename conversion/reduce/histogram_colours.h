// The colours of the pixels one libimagequant histogram counts, as it is
// given them. libimagequant 2.17 bounds its histogram at 1,703,936 colours
// (at its default speed), checked only when one of its hash's buckets has
// to grow, so that the colours of one picture may pass the bound by far
// (2,359,297 of one pattern fit, 2,621,441 do not) while thirteen
// photographs of 1.79 million colours in all already overflow it. When a
// later image takes it past that bound it starts the histogram again from
// that image alone: the colours of every image before it would be lost,
// whether those were a picture's first rows or an animation's first
// frames. Given through this, a histogram holds some 1.3 million colours
// at most (2^20 exact, 2^18 coarser, and the transparent one), below the
// bound however many images and pixels it counts.
#pragma once

#include <libimagequant.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlent {

class HistogramColours {
public:
    HistogramColours();

    // The library's colours of `count` triples (blue, green, red) into
    // `out`: pure green as fully transparent, so that the opaque pixels
    // make the choice of colours; the others exactly until
    // kMostExactColours different ones were given, from then on with the
    // two lowest bits of each channel left off. Whether any was pure green.
    bool Convert(const std::uint8_t* triples, std::size_t count, liq_color* out);

private:
    liq_color Opaque(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

    // One bit for each colour of 24 bits given exactly so far.
    std::vector<std::uint8_t> seen_;
    std::uint32_t exactColours_ = 0;
};

}  // namespace vorlent
