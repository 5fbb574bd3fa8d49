#include "conversion/reduce/histogram_colours.h"

#include "conversion/core/pure_green.h"

namespace vorlent {

namespace {

// Exact colours up to this count, and at most 2^18 coarser ones after,
// keep the histogram below the library's bound, and its memory a few tens
// of MiB, whatever the count of pixels.
constexpr std::uint32_t kMostExactColours = std::uint32_t{1} << 20;

std::uint8_t Coarse(std::uint8_t level) {
    // The top six bits, repeated below, so that 0 and 255 stay themselves.
    return static_cast<std::uint8_t>((level & 0xFC) | level >> 6);
}

}  // namespace

HistogramColours::HistogramColours() : seen_(std::size_t{1} << 21) {}

liq_color HistogramColours::Opaque(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    if (exactColours_ < kMostExactColours) {
        const std::uint32_t key = std::uint32_t{blue} | std::uint32_t{green} << 8 | std::uint32_t{red} << 16;
        std::uint8_t& bits = seen_[key >> 3];
        const auto bit = static_cast<std::uint8_t>(1u << (key & 7));
        if ((bits & bit) == 0) {
            bits = static_cast<std::uint8_t>(bits | bit);
            ++exactColours_;
        }
        return liq_color{red, green, blue, 255};
    }
    return liq_color{Coarse(red), Coarse(green), Coarse(blue), 255};
}

bool HistogramColours::Convert(const std::uint8_t* triples, std::size_t count, liq_color* out) {
    bool green = false;
    for (std::size_t i = 0; i < count; ++i, triples += 3) {
        if (IsPureGreen(triples)) {
            out[i] = liq_color{0, 0, 0, 0};
            green = true;
        } else {
            out[i] = Opaque(triples[0], triples[1], triples[2]);
        }
    }
    return green;
}

}  // namespace vorlent
