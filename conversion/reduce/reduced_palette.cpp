/*
 * Finds the palette colour nearest to a given one without measuring them all. The constructor
 * sorts the places by green; Nearest starts at the wanted green and walks outwards both ways,
 * ending each walk once green alone rules out the rest.
 */
#include "conversion/reduce/reduced_palette.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vorlent {

namespace {

// Green weighs most and blue least, as the eye sees differences.
constexpr int kRedWeight = 3;
constexpr int kGreenWeight = 4;
constexpr int kBlueWeight = 2;

}  // namespace

ReducedPalette::ReducedPalette(std::vector<PixelTriple> colours) : colours_(std::move(colours)) {
    // Place 0 is left out of the sorted list, which is what keeps Nearest from returning it.
    for (std::size_t place = 1; place < colours_.size(); ++place) {
        const PixelTriple& c = colours_[place];
        byGreen_.push_back(Entry{c.green, c.blue, c.red, static_cast<std::uint8_t>(place)});
    }
    std::sort(byGreen_.begin(), byGreen_.end(), [](const Entry& a, const Entry& b) {
        return a.green != b.green ? a.green < b.green : a.place < b.place;
    });
}

int ColourDistance(int blue1, int green1, int red1, int blue2, int green2, int red2) {
    const int b = blue1 - blue2;
    const int g = green1 - green2;
    const int r = red1 - red2;
    // At most 9 x 255 x 255 = 585225 for channels of 0 to 255, far inside an int.
    return kRedWeight * r * r + kGreenWeight * g * g + kBlueWeight * b * b;
}

std::uint8_t ReducedPalette::Nearest(int blue, int green, int red) const {
    int best = std::numeric_limits<int>::max();
    std::uint8_t bestPlace = 0;
    const auto consider = [&](const Entry& e) {
        const int d = ColourDistance(e.blue, e.green, e.red, blue, green, red);
        if (d < best || (d == best && e.place < bestPlace)) {
            best = d;
            bestPlace = e.place;
        }
    };
    const auto start =
        std::lower_bound(byGreen_.begin(), byGreen_.end(), green, [](const Entry& e, int g) { return e.green < g; });
    // Beyond a green difference whose share alone exceeds the best distance
    // nothing can be nearer; an equal one may still be a lower place.
    for (auto e = start; e != byGreen_.end(); ++e) {
        const int g = e->green - green;
        // With a best distance of 100, a green difference of 5 gives 4 x 25 = 100 and is still
        // measured; 6 gives 144 and ends the walk.
        if (kGreenWeight * g * g > best) break;
        consider(*e);
    }
    // The downward walk keeps the best found above, so it often ends sooner.
    for (auto e = start; e != byGreen_.begin();) {
        --e;
        const int g = e->green - green;
        if (kGreenWeight * g * g > best) break;
        consider(*e);
    }
    return bestPlace;
}

}  // namespace vorlent
