#include "conversion/reduce/pixel_mapping.h"

#include <algorithm>
#include <utility>

namespace vorlent {

namespace {

// The share of a pixel's error its neighbours take, in quarters (three),
// and the units the owed errors are kept in (the neighbours' sixteenths of
// quarters). Passing all of it on sprinkled noise over smooth areas: the
// mean CIEDE2000 of a plasma picture rose from 0.26 to 1.15, against 0.28
// with three quarters, which still dithers visibly.
constexpr int kErrorShare = 3;
constexpr int kErrorUnits = 16 * 4;

}  // namespace

PixelMapper::PixelMapper(const ReducedPalette& palette, std::size_t width, bool dither)
    : palette_(palette),
      width_(width),
      dither_(dither),
      cacheKeys_(std::size_t{1} << 14, 0),
      cachePlaces_(std::size_t{1} << 14, 0) {
    if (dither_) {
        thisRow_.assign((width + 2) * 3, 0);
        nextRow_.assign((width + 2) * 3, 0);
    }
}

std::uint8_t PixelMapper::CachedNearest(int blue, int green, int red) {
    // Bit 24 marks a slot in use, so the empty slot matches no colour.
    const std::uint32_t key = std::uint32_t(blue) | std::uint32_t(green) << 8 | std::uint32_t(red) << 16 | 1u << 24;
    const std::size_t slot = (key * 2654435761u) >> 18;
    if (cacheKeys_[slot] != key) {
        cacheKeys_[slot] = key;
        cachePlaces_[slot] = palette_.Nearest(blue, green, red);
    }
    return cachePlaces_[slot];
}

void PixelMapper::MapRow(const std::uint8_t* triples, std::uint8_t* values) {
    if (dither_) {
        MapDithered(triples, values);
    } else {
        MapPlain(triples, values);
    }
}

void PixelMapper::MapPlain(const std::uint8_t* triples, std::uint8_t* values) {
    for (std::size_t x = 0; x < width_; ++x, triples += 3) {
        values[x] = IsPureGreen(triples) ? 1 : CachedNearest(triples[0], triples[1], triples[2]) + 1;
    }
}

void PixelMapper::MapDithered(const std::uint8_t* triples, std::uint8_t* values) {
    const std::vector<PixelTriple>& colours = palette_.Colours();
    std::fill(nextRow_.begin(), nextRow_.end(), 0);
    const std::ptrdiff_t width = static_cast<std::ptrdiff_t>(width_);
    const std::ptrdiff_t step = leftToRight_ ? 1 : -1;
    std::ptrdiff_t x = leftToRight_ ? 0 : width - 1;
    for (std::ptrdiff_t n = 0; n < width; ++n, x += step) {
        const std::uint8_t* triple = triples + 3 * x;
        // Errors are kept one pixel off, so the spare ends take what
        // would fall outside the row.
        std::int32_t* here = thisRow_.data() + 3 * (x + 1);
        if (IsPureGreen(triple)) {
            // What reached it is dropped, and it owes nothing: no error
            // runs into or through a transparent pixel.
            values[x] = 1;
            continue;
        }
        int wanted[3];
        for (int c = 0; c < 3; ++c) {
            // Rounded to the nearest level, halves away from zero.
            const std::int32_t owed = here[c] >= 0 ? (here[c] + kErrorUnits / 2) / kErrorUnits
                                                   : -((-here[c] + kErrorUnits / 2) / kErrorUnits);
            wanted[c] = std::clamp(triple[c] + owed, 0, 255);
        }
        const std::uint8_t place = CachedNearest(wanted[0], wanted[1], wanted[2]);
        values[x] = static_cast<std::uint8_t>(place + 1);
        const PixelTriple& got = colours[place];
        const int error[3] = {(wanted[0] - got.blue) * kErrorShare, (wanted[1] - got.green) * kErrorShare,
                              (wanted[2] - got.red) * kErrorShare};
        std::int32_t* ahead = here + 3 * step;
        std::int32_t* below = nextRow_.data() + 3 * (x + 1);
        for (int c = 0; c < 3; ++c) {
            ahead[c] += error[c] * 7;
            below[c - 3 * step] += error[c] * 3;
            below[c] += error[c] * 5;
            below[c + 3 * step] += error[c] * 1;
        }
    }
    std::swap(thisRow_, nextRow_);
    leftToRight_ = !leftToRight_;
}

}  // namespace vorlent
