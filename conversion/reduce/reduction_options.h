// What the user chooses of a colour reduction: how many of the table's free
// places the picture's colours may fill, and whether each pixel's error is
// spread over its neighbours.
#pragma once

namespace vorlent {

// Places 2 to 254: the table's places for the picture's own colours.
constexpr int kFreePlaces = 253;

struct ReductionOptions {
    int colours = kFreePlaces;  // free places to fill, 1 to kFreePlaces
    bool dither = false;
};

}  // namespace vorlent
